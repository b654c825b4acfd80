// The sample bundle: what `make run` loads when no bundle URL is set.
// It registers the app under "Vorn", says how it was started, tries the
// haptics host object, the app icon module and the view utilities, shows a
// bottom sheet, and prints every link the host hands it.

host.registerApp("Vorn", function (props, rootTag) {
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
  utils.runLaunchTasks();
  utils.getLocationAccuracy().then(function (answer) {
    console.log("[bundle] location accuracy: " + answer.accuracy);
  });
  utils.checkForStoreReviewPrompt().then(function (keyboardShown) {
    console.log("[bundle] keyboard up for a store review prompt: " + keyboardShown);
  });

  if (rootTag !== undefined)
    showScreen(rootTag, utils);
  setTimeout(function () {
    console.log("[bundle] still running one second later");
  }, 1000);
});

// A small screen that shows what the view utilities do, under a strip of
// drifting colour behind the title: a card that pours
// away into the genie rect above the screen, a badge that follows a moving
// anchor, a star that flies along an arc to the cart, and a text input that
// takes focus.
var childCounts = {};

// Each new view goes in front of its earlier siblings.
function place(parent, component, props, x, y, width, height) {
  var tag = host.views.create(component, props);
  var index = childCounts[parent] || 0;
  host.views.insertChild(parent, tag, index);
  childCounts[parent] = index + 1;
  host.views.setFrame(tag, x, y, width, height);
  return tag;
}

function showScreen(rootTag, utils) {
  var screen = place(rootTag, "View", { backgroundColor: "#f4f1ea" }, 0, 0, 390, 844);
  place(screen, "FluidGradientReactView", { blobs: ["#f472b6", "#818cf8", "#34d399"],
    highlights: ["#fde68a", "#ffffff"] }, 0, 40, 390, 84);
  // The title can be pinched to a temporary zoom.
  var title = place(screen, "PinchZoomView", {}, 24, 60, 342, 44);
  place(title, "Text", { text: "Vorn", fontSize: 34, color: "#1f2937" }, 0, 0, 342, 44);

  var card = place(screen, "View", { backgroundColor: "#3b82f6", borderRadius: 16 }, 45, 140, 300, 180);
  place(card, "Text", { text: "This card pours away", fontSize: 20, color: "white", textAlign: "center" }, 0, 74, 300, 32);

  var anchor = place(screen, "View", { nativeID: "anchor", backgroundColor: "#d1d5db", borderRadius: 8 }, 40, 360, 48, 48);
  place(screen, "View", { nativeID: "badge", backgroundColor: "#ef4444", borderRadius: 10, borderWidth: 2, borderColor: "white" }, 0, 0, 20, 20);
  utils.trackPositionOfOtherView(rootTag, "badge", "anchor");
  var step = 0;
  var mover = setInterval(function () {
    step += 1;
    host.views.setFrame(anchor, 40 + 60 * (step % 5), 360, 48, 48);
  }, 400);

  var input = place(screen, "SinglelineTextInputView", { nativeID: "name", text: "Ada", placeholder: "Your name",
    backgroundColor: "white", borderWidth: 1, borderColor: "#9ca3af", borderRadius: 6 }, 24, 440, 342, 44);
  setTimeout(function () { utils.focusInput(rootTag, "name"); }, 500);

  place(screen, "ColorfulView", { colors: ["#f97316", "#ec4899", "#8b5cf6", "#06b6d4"], speed: 0.4, noise: 6 },
    24, 496, 342, 48);
  place(screen, "StickerTextView", { text: "Hello!", fontSize: 36 }, 100, 600, 190, 90);

  var star = place(screen, "View", { backgroundColor: "#f59e0b", borderRadius: 12 }, 40, 560, 24, 24);
  var cart = place(screen, "View", { backgroundColor: "#10b981", borderRadius: 8 }, 300, 740, 48, 48);
  setTimeout(function () { utils.animateArc1(star, cart, false); }, 1200);
  setTimeout(function () { utils.animateArc(star, 340, 100, 0, 0); }, 1900);
  setTimeout(function () { utils.animateGenie(card, 0, 0); }, 2500);
  setTimeout(function () { clearInterval(mover); }, 4500);

  // Emoji rise from below the screen; text and snowflakes fall over it.
  place(screen, "ReactionView", { emoji: "\u{1F389}", size: 48 }, 0, 644, 390, 200);
  var emitter = place(screen, "ReactionEmitterView", {}, 0, 0, 390, 844);
  var reactions = host.modules.ReactionEmitterViewManager;
  var thrown = 0;
  var thrower = setInterval(function () {
    thrown += 1;
    reactions.emitTextReactionFrom(emitter, thrown % 2 ? "Nice!" : "\u{1F525} wow", 60 + 40 * (thrown % 5), 200, 26, 0xffef4444, 1.5);
    reactions.emitSnowflakeFrom(emitter, { uri: "share", __packager_asset: true, width: 30, height: 30 }, 40 + 70 * (thrown % 5), 120, 30, 0);
  }, 300);
  setTimeout(function () { clearInterval(thrower); }, 4000);

  // Late, so the screen stays in view for the first seconds (`make run` stops at 5).
  setTimeout(function () {
    host.modules.BaseAlert.alertWithArgs({ title: "Welcome", message: "Alerts stand above the app's window",
      buttons: [{ id: "ok", text: "OK" }] }, function (id) { console.log("alert answered " + id); });
  }, 6000);

  showSheet(rootTag);
}

// A bottom sheet that slides up three seconds in, 520 points tall, with a
// line of text and a footer button that sits above the keyboard the text
// input brought up.
function showSheet(rootTag) {
  var sheet = host.views.create("DrawerpadView", { sizes: [520, "large"], blurTint: "systemMaterialLight",
    cornerRadius: 16, dimmed: false,
    onMount: function () { console.log("[bundle] sheet mounted"); },
    onPresent: function (e) { console.log("[bundle] sheet presented at " + e.index + ", " + e.value + " points"); },
    onDismiss: function () { console.log("[bundle] sheet dismissed"); } });
  var container = host.views.create("View", {});
  var content = host.views.create("View", {});
  host.views.insertChild(container, content, 0);
  host.views.setFrame(content, 0, 0, 390, 520);
  place(content, "Text", { text: "A bottom sheet", fontSize: 22, color: "#111827" }, 24, 28, 342, 30);
  var footer = host.views.create("View", {});
  host.views.insertChild(container, footer, 1);
  host.views.setFrame(footer, 0, 440, 390, 80);
  place(footer, "View", { backgroundColor: "#6366f1", borderRadius: 12 }, 24, 8, 342, 52);
  host.views.insertChild(sheet, container, 0);
  host.views.insertChild(rootTag, sheet, childCounts[rootTag] || 0);
  childCounts[rootTag] = (childCounts[rootTag] || 0) + 1;
  setTimeout(function () {
    host.modules.DrawerpadView.present(sheet, 0).catch(function (error) {
      console.log("[bundle] sheet refused: " + error.message);
    });
  }, 3000);
}
