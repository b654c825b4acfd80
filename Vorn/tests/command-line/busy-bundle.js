// Keeps the main thread busy for good: 300 children of one view, and 20
// removals and insertions every 0 ms. When `exitAfterMilliseconds` is set
// before it runs, it asks to exit with status 3 that much later.
host.registerApp("Vorn", function () {
  var parent = host.views.create("View", {});
  var children = [];
  for (var i = 0; i < 300; i++) {
    var child = host.views.create("View", {});
    host.views.insertChild(parent, child, i);
    children.push(child);
  }
  function churn() {
    for (var j = 0; j < 20; j++) {
      var child = children[j];
      host.views.removeChild(parent, child);
      host.views.insertChild(parent, child, 0);
    }
    setTimeout(churn, 0);
  }
  churn();
  if (typeof exitAfterMilliseconds === "number")
    setTimeout(function () { host.exit(3); }, exitAfterMilliseconds);
});
