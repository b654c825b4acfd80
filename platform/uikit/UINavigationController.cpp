/*
 * Keeps the stack of controllers in a vector, bottom first. After each push or pop it hands the
 * old and new top to replaceShownChildController, so only the top is shown as a child. viewDidLoad
 * places the top controller's view once the navigation controller's own view exists.
 */
#include "platform/uikit/UINavigationController.h"

#include "platform/foundation/Dispatch.h"
#include "platform/uikit/ShownChildController.h"

#include <algorithm>

std::shared_ptr<UINavigationController> UINavigationController::create(std::shared_ptr<UIViewController> rootViewController)
{
    assertMainThread("UINavigationController::create");
    auto controller = adopt(new UINavigationController);
    // The root is pushed without animation; a null root leaves the stack empty.
    if (rootViewController)
        controller->pushViewController(rootViewController, false);
    return controller;
}

std::shared_ptr<UIViewController> UINavigationController::topViewController() const
{
    assertMainThread("UINavigationController::topViewController");
    return m_viewControllers.empty() ? nullptr : m_viewControllers.back();
}

std::shared_ptr<UIViewController> UINavigationController::visibleViewController() const
{
    assertMainThread("UINavigationController::visibleViewController");
    if (auto presented = presentedViewController())
        return presented;
    return topViewController();
}

void UINavigationController::pushViewController(const std::shared_ptr<UIViewController>& controller, bool animated)
{
    assertMainThread("UINavigationController::pushViewController");
    // Rejects a controller that already has a parent, is being presented, or is already somewhere
    // in this stack.
    if (!controller || controller->parentViewController() || controller->presentingViewController()
        || std::find(m_viewControllers.begin(), m_viewControllers.end(), controller) != m_viewControllers.end())
        return;
    // Read before the push; null on the first push.
    auto outgoing = topViewController();
    m_viewControllers.push_back(controller);
    replaceShownChildController(self(), outgoing, controller, animated);
}

std::shared_ptr<UIViewController> UINavigationController::popViewControllerAnimated(bool animated)
{
    assertMainThread("UINavigationController::popViewControllerAnimated");
    // With one controller or none nothing happens: popping [A, B] returns B and shows A, while
    // popping [A] returns null.
    if (m_viewControllers.size() < 2)
        return nullptr;
    auto outgoing = m_viewControllers.back();
    m_viewControllers.pop_back();
    replaceShownChildController(self(), outgoing, m_viewControllers.back(), animated);
    return outgoing;
}

void UINavigationController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    placeShownChildView(*this, topViewController());
}
