#pragma once

#include "Vorn/ViewUtils.h"
#include "framework/RootView.h"
#include "framework/UIManager.h"
#include "framework/tests/RootScreenFixture.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

#include <memory>
#include <string>

// Mounts a view made natively, so that a component can be any view class.
class ProvidedViewManager : public ViewManager {
public:
    explicit ProvidedViewManager(std::shared_ptr<UIView> view)
        : m_view(std::move(view))
    {
    }
    std::shared_ptr<UIView> view() override { return m_view; }

private:
    std::shared_ptr<UIView> m_view;
};

// A key window whose root screen shows the bundle's root view, whose tag is
// JavaScript's `root`. `place(nativeID, x, y, w, h, parent)` mounts a plain
// view and returns its tag; `settle(call)` reports what a promise came to.
class ViewUtilsTest : public RootScreenFixture {
protected:
    void SetUp() override
    {
        RootScreenFixture::SetUp();
        run("globalThis.root = " + std::to_string(rootTag) + R"(;
            globalThis.utils = host.modules.ViewUtils;
            globalThis.place = (nativeID, x, y, width, height, parent = root) => {
                const tag = host.views.create("View", { nativeID });
                host.views.insertChild(parent, tag, 0);
                host.views.setFrame(tag, x, y, width, height);
                return tag;
            };
            globalThis.watch = (promise) => {
                globalThis.outcome = "pending";
                promise.then((v) => { outcome = "resolved " + JSON.stringify(v); },
                    (e) => { outcome = "rejected " + e.code + ": " + e.message + " | " + JSON.stringify(e.nativeError); });
            };
        )");
    }

    std::string settle(const std::string& call)
    {
        run("watch(" + call + ")");
        return outcome();
    }
    std::string outcome() { return bridge->evaluate("outcome").asString(); }

    std::shared_ptr<UIView> viewFor(const Value& tag) { return bridge->uiManager()->viewForReactTag(static_cast<int>(tag.asNumber())); }

    int mountNative(const std::shared_ptr<UIView>& view, const std::string& nativeID)
    {
        auto uiManager = bridge->uiManager();
        const int tag = uiManager->allocateReactTag();
        uiManager->createView(tag, std::make_shared<ProvidedViewManager>(view), { { "nativeID", nativeID } });
        uiManager->insertChild(rootTag, tag, 0);
        return tag;
    }

    std::shared_ptr<ViewUtils> utils() { return module<ViewUtils>("ViewUtils"); }

};
