#pragma once

#include <memory>

class UIViewController;

// For containers that show one child at a time: makes `incoming` the shown
// child of `container` in place of `outgoing` (either may be null), with its
// view filling the container's view and the appearance calls made when the
// container's view is in a window.
void replaceShownChildController(const std::shared_ptr<UIViewController>& container,
    const std::shared_ptr<UIViewController>& outgoing, const std::shared_ptr<UIViewController>& incoming, bool animated);

// Puts the shown child's view into the container's freshly loaded view.
void placeShownChildView(UIViewController& container, const std::shared_ptr<UIViewController>& shown);
