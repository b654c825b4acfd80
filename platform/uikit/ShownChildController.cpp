/*
 * Swaps the one shown child of a container controller in containment order. The outgoing child is
 * told it will leave, its view is removed and then the child is removed. The incoming child is
 * added, its view placed and then it is told it moved. Begin and end appearance calls wrap each
 * side only when the container's view is in a window.
 */
#include "platform/uikit/ShownChildController.h"

#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

void replaceShownChildController(const std::shared_ptr<UIViewController>& container,
    const std::shared_ptr<UIViewController>& outgoing, const std::shared_ptr<UIViewController>& incoming, bool animated)
{
    // The same controller, or null for both, changes nothing.
    if (outgoing == incoming)
        return;
    auto containerView = container->viewIfLoaded();
    const bool onScreen = containerView && containerView->window();
    if (outgoing) {
        if (onScreen)
            outgoing->beginAppearanceTransition(false, animated);
        outgoing->willMoveToParentViewController(nullptr);
        if (auto view = outgoing->viewIfLoaded())
            view->removeFromSuperview();
        outgoing->removeFromParentViewController();
        if (onScreen)
            outgoing->endAppearanceTransition();
    }
    if (!incoming)
        return;
    container->addChildViewController(incoming);
    if (onScreen)
        incoming->beginAppearanceTransition(true, animated);
    // When the container's view is not loaded, the child is only added; its view is placed once
    // the container's view loads.
    if (containerView)
        placeShownChildView(*container, incoming);
    if (onScreen)
        incoming->endAppearanceTransition();
    incoming->didMoveToParentViewController(container);
}

void placeShownChildView(UIViewController& container, const std::shared_ptr<UIViewController>& shown)
{
    if (!shown)
        return;
    auto containerView = container.view();
    auto view = shown->view();
    // The frame is set before the view is added, so it appears already filling the container's
    // bounds.
    view->setFrame(containerView->bounds());
    containerView->addSubview(view);
}
