// Exits by itself a little after it starts, whatever --run-for says.
host.registerApp("Vorn", function () {
  setTimeout(function () { host.exit(0); }, 100);
});
