#pragma once

#include "framework/ModuleRegistry.h"
#include "framework/RootView.h"
#include "framework/UIManager.h"
#include "framework/ViewManager.h"
#include "framework/tests/BridgeTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Plain views, the component "BoxView".
class BoxViewManager : public ViewManager { };
inline const bool kBoxViewManagerExported = exportViewManagerClass<BoxViewManager>("BoxViewManager");

// A bridge with "__viewHelpers" installed and a root view 390 × 844 points
// whose tag is the global `root`. `box(x, y, width, height, parent)` makes a
// plain view in JavaScript, places it and gives its tag.
class ViewHelpersFixture : public BridgeFixture {
protected:
    void SetUp() override
    {
        BridgeFixture::SetUp();
        uiManager = bridge->uiManager();
        root = RootView::create(bridge, "App", Value::Dictionary {});
        root->setFrame(CGRectMake(0, 0, 390, 844));
        run("globalThis.root = " + std::to_string(*uiManager->reactTagForView(*root)));
        ASSERT_EQ(run("host.modules.JsiViewHelpers.install()"), Value(true));
        run(R"(
            globalThis.box = (x, y, width, height, parent, props) => {
                const tag = host.views.create("BoxView", props);
                if (parent !== undefined)
                    host.views.insertChild(parent, tag, 0);
                host.views.setFrame(tag, x, y, width, height);
                return tag;
            };
        )");
    }

    std::shared_ptr<UIView> viewForTag(const Value& tag) { return uiManager->viewForReactTag(static_cast<int>(tag.asNumber())); }

    std::shared_ptr<UIManager> uiManager;
    std::shared_ptr<RootView> root;
};
