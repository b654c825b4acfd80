// Places blurred fluid gradients, bordered views and stickers (which cast a
// shadow) with frames billions of points and more across, then a red square
// that fits, and exits: the screenshot must still be written, the square
// drawn where it is.
host.registerApp("Vorn", function (props, rootTag) {
  var index = 0;
  function place(component, viewProps, width, height) {
    var tag = host.views.create(component, viewProps);
    host.views.setFrame(tag, 0, 0, width, height);
    host.views.insertChild(rootTag, tag, index++);
  }
  [3e9, 1e15, 1e300].forEach(function (size) {
    place("FluidGradientReactView", {}, size, 100);
    place("FluidGradientReactView", {}, size, size);
    place("View", { borderWidth: 4, borderColor: "blue", backgroundColor: "#00ff0040" }, size, 100);
    place("StickerTextView", { text: "Hi" }, size, size);
  });
  var square = host.views.create("View", { backgroundColor: "#ff0000" });
  host.views.setFrame(square, 100, 300, 100, 100);
  host.views.insertChild(rootTag, square, index++);
  setTimeout(function () { host.exit(0); }, 300);
});
