/*
 * Keeps a list of tab controllers and an index into it, showing only the selected controller as a
 * child. Every selection change captures the outgoing controller first and then updates the index.
 * It then lets replaceShownChildController swap the child, and viewDidLoad places the selected
 * child's view once the tab controller's own view exists.
 */
#include "platform/uikit/UITabBarController.h"

#include "platform/foundation/Dispatch.h"
#include "platform/uikit/ShownChildController.h"

#include <algorithm>

std::shared_ptr<UITabBarController> UITabBarController::create()
{
    assertMainThread("UITabBarController::create");
    return adopt(new UITabBarController);
}

void UITabBarController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers)
{
    assertMainThread("UITabBarController::setViewControllers");
    // Null entries are dropped before the index is set, so index 0 always names a real controller.
    std::erase(controllers, nullptr);
    // The outgoing controller is read before the list changes, while the old index still points
    // into the old list.
    auto outgoing = selectedViewController();
    m_viewControllers = std::move(controllers);
    m_selectedIndex = m_viewControllers.empty() ? -1 : 0;
    replaceShownChildController(self(), outgoing, selectedViewController(), false);
}

std::shared_ptr<UIViewController> UITabBarController::selectedViewController() const
{
    assertMainThread("UITabBarController::selectedViewController");
    // An index of -1 means no selection and gives null instead of indexing the vector.
    return m_selectedIndex < 0 ? nullptr : m_viewControllers[static_cast<size_t>(m_selectedIndex)];
}

void UITabBarController::setSelectedViewController(const std::shared_ptr<UIViewController>& controller)
{
    assertMainThread("UITabBarController::setSelectedViewController");
    auto found = std::find(m_viewControllers.begin(), m_viewControllers.end(), controller);
    // A null controller or one not in the list leaves the selection as it is.
    if (!controller || found == m_viewControllers.end())
        return;
    select(found - m_viewControllers.begin());
}

void UITabBarController::setSelectedIndex(long index)
{
    assertMainThread("UITabBarController::setSelectedIndex");
    if (index < 0 || index >= static_cast<long>(m_viewControllers.size()))
        return;
    select(index);
}

void UITabBarController::select(long index)
{
    auto outgoing = selectedViewController();
    m_selectedIndex = index;
    // Reselecting the current controller still passes through replaceShownChildController, with
    // the same controller as outgoing and incoming.
    replaceShownChildController(self(), outgoing, selectedViewController(), false);
}

void UITabBarController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    // Runs after the base viewDidLoad, so the selected child's view is placed in a loaded view.
    placeShownChildView(*this, selectedViewController());
}
