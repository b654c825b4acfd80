#pragma once

#include "platform/uikit/UIViewController.h"

#include <memory>
#include <string>
#include <vector>

// A stack of controllers of which the top one shows, its view filling the
// navigation controller's view. Only the top controller is a child
// controller, so appearance calls reach it alone. Pushing and popping end at
// once; the animation flag is passed on to the appearance calls. Main thread only.
class UINavigationController : public UIViewController {
public:
    static std::shared_ptr<UINavigationController> create(std::shared_ptr<UIViewController> rootViewController = nullptr);

    std::string className() const override { return "UINavigationController"; }

    // Bottom first.
    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return m_viewControllers; }
    std::shared_ptr<UIViewController> topViewController() const;
    // The controller presented over the navigation controller if there is
    // one, else the top controller.
    std::shared_ptr<UIViewController> visibleViewController() const;

    // A null controller, or one already in a stack, is ignored.
    void pushViewController(const std::shared_ptr<UIViewController>& controller, bool animated);
    // The root controller stays; returns the controller taken off, or null.
    std::shared_ptr<UIViewController> popViewControllerAnimated(bool animated);

protected:
    UINavigationController() = default;
    void viewDidLoad() override;

private:
    std::vector<std::shared_ptr<UIViewController>> m_viewControllers;
};
