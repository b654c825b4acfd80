#pragma once

#include "framework/RootView.h"
#include "framework/UIManager.h"
#include "framework/tests/BridgeTestSupport.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

#include <memory>

// A 390 x 844 window (not yet shown) whose root screen shows the bundle's
// root view, with that root view's tag.
class RootScreenFixture : public BridgeFixture {
protected:
    void SetUp() override
    {
        BridgeFixture::SetUp();
        window = UIWindow::create(CGRectMake(0, 0, 390, 844));
        screen = UIViewController::create();
        rootView = RootView::create(bridge, "App", Value::Dictionary {});
        screen->setView(rootView);
        window->setRootViewController(screen);
        rootTag = *bridge->uiManager()->reactTagForView(*rootView);
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIViewController> screen;
    std::shared_ptr<RootView> rootView;
    int rootTag = 0;
};
