// The sample bundle: what `make run` loads when no bundle URL is set.
// It registers the app under "Vorn", says how it was started, tries the
// haptics host object, the app icon module and the view utilities, and
// prints every link the host hands it.

host.registerApp("Vorn", function (props) {
  console.log("[bundle] Vorn started with props " + JSON.stringify(props));

  host.addLinkListener(function (url) {
    console.log("[bundle] incoming link " + url);
  });

  var installed = host.modules.SimpleJsi.install();
  console.log("[bundle] simpleJsi installed: " + installed);
  if (installed) {
    simpleJsi.haptic();
    console.log("[bundle] played a light haptic tap");
  }

  var icons = host.modules.DynamicAppIcon;
  icons.getAppIcon()
    .then(function (name) {
      console.log("[bundle] current app icon: " + name);
      return icons.setAppIcon("Dark", true);
    })
    .then(function (name) {
      console.log("[bundle] switched the app icon to " + name);
      return icons.setAppIcon("Missing", true);
    })
    .catch(function (error) {
      console.log("[bundle] app icon refused: " + error.code + " " + error.message);
    });

  var utils = host.modules.ViewUtils;
  utils.getLocationAccuracy().then(function (answer) {
    console.log("[bundle] location accuracy: " + answer.accuracy);
  });
  utils.checkForStoreReviewPrompt().then(function (keyboardShown) {
    console.log("[bundle] keyboard up for a store review prompt: " + keyboardShown);
  });

  setTimeout(function () {
    console.log("[bundle] still running one second later");
  }, 1000);
});
