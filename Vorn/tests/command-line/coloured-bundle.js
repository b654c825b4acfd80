// Shows a red square with a blue border in the top left corner, then exits.
host.registerApp("Vorn", function (props, rootTag) {
  var square = host.views.create("View", { backgroundColor: "#ff0000", borderWidth: 4, borderColor: "blue", borderRadius: 12 });
  host.views.setFrame(square, 10, 20, 100, 50);
  host.views.insertChild(rootTag, square, 0);
  var text = host.views.create("Text", { text: "Vorn", color: "white", fontSize: 18, textAlign: "center" });
  host.views.setFrame(text, 10, 30, 100, 30);
  host.views.insertChild(rootTag, text, 1);
  setTimeout(function () { host.exit(0); }, 200);
});
