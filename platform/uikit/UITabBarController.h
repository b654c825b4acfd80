#pragma once

#include "platform/uikit/UIViewController.h"

#include <memory>
#include <string>
#include <vector>

// Controllers of which the selected one shows, its view filling the tab bar
// controller's view. Only the selected controller is a child controller, so
// appearance calls reach it alone. Main thread only.
class UITabBarController : public UIViewController {
public:
    static std::shared_ptr<UITabBarController> create();

    std::string className() const override { return "UITabBarController"; }

    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return m_viewControllers; }
    // Selects the first controller (none for an empty list). Null entries are dropped.
    void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers);

    std::shared_ptr<UIViewController> selectedViewController() const;
    // A controller that is not in the list is ignored.
    void setSelectedViewController(const std::shared_ptr<UIViewController>& controller);
    // -1 when nothing is selected.
    long selectedIndex() const { return m_selectedIndex; }
    // An index out of range is ignored.
    void setSelectedIndex(long index);

protected:
    UITabBarController() = default;
    void viewDidLoad() override;

private:
    void select(long index);

    std::vector<std::shared_ptr<UIViewController>> m_viewControllers;
    long m_selectedIndex = -1;
};
