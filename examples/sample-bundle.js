// The sample bundle: what `make run` loads when no bundle URL is set.
// It registers the app under "Vorn", says how it was started, and prints
// every link the host hands it.

host.registerApp("Vorn", function (props) {
  console.log("[bundle] Vorn started with props " + JSON.stringify(props));

  host.addLinkListener(function (url) {
    console.log("[bundle] incoming link " + url);
  });

  setTimeout(function () {
    console.log("[bundle] still running one second later");
  }, 1000);
});
