/*
 * Tests the scroll component view. Children created from JavaScript become subviews of an inner
 * scroll view whose content size follows their frames. A RefreshControl given as the first child
 * is attached only while enabled. Init hooks run in order, and a touch handler is attached to one
 * view at a time. The fixture stores the root view's tag in the global root so scripts can insert
 * into it; view() evaluates a tag expression in JavaScript and looks the view up by that tag.
 */
#include "framework/ComponentView.h"
#include "framework/RootView.h"
#include "framework/ScrollComponentView.h"
#include "framework/TouchHandler.h"
#include "framework/UIManager.h"
#include "framework/tests/BridgeTestSupport.h"
#include "platform/uikit/UIRefreshControl.h"
#include "platform/uikit/UIScrollView.h"

#include <gtest/gtest.h>

namespace {

class ScrollComponentViewTest : public BridgeFixture {
protected:
    void SetUp() override
    {
        BridgeFixture::SetUp();
        uiManager = bridge->uiManager();
        root = RootView::create(bridge, "App", Value::Dictionary {});
        run("globalThis.root = " + std::to_string(*uiManager->reactTagForView(*root)));
    }

    template <class View = UIView>
    std::shared_ptr<View> view(const std::string& tagExpression)
    {
        // Null if the tag has no view or the view is not of the requested type.
        return std::dynamic_pointer_cast<View>(uiManager->viewForReactTag(static_cast<int>(run(tagExpression).asNumber())));
    }

    std::shared_ptr<UIManager> uiManager;
    std::shared_ptr<RootView> root;
};

TEST_F(ScrollComponentViewTest, ChildrenBecomeTheInnerScrollViewsContentAndSetItsSize)
{
    run(R"(
        globalThis.scroll = host.views.create("ScrollView", { nativeID: "scroll" });
        globalThis.content = host.views.create("View");
        globalThis.footer = host.views.create("View");
        host.views.insertChild(root, scroll, 0);
        host.views.insertChild(scroll, content, 0);
        host.views.insertChild(scroll, footer, 1);
        host.views.setFrame(scroll, 0, 0, 320, 480);
        host.views.setFrame(content, 0, 0, 320, 1000);
        host.views.setFrame(footer, 0, 1000, 200, 60);
    )");
    auto scroll = view<ScrollComponentView>("scroll");
    ASSERT_TRUE(scroll);
    const auto& inner = scroll->scrollView();
    EXPECT_EQ(scroll->subviews(), std::vector<std::shared_ptr<UIView>> { inner });
    EXPECT_EQ(inner->frame(), CGRectMake(0, 0, 320, 480));
    EXPECT_EQ(inner->subviews(), (std::vector<std::shared_ptr<UIView>> { view("content"), view("footer") }));
    // Width is the widest child extent (320 against 200) and height the lowest bottom edge: 1000 +
    // 60 = 1060.
    EXPECT_EQ(inner->contentSize(), CGSizeMake(320, 1060));
    // The native ID is found by searching under the root's tag.
    EXPECT_EQ(uiManager->viewForNativeID("scroll", *uiManager->reactTagForView(*root)), scroll);

    run("host.views.setFrame(content, 0, 0, 900, 100); host.views.removeChild(scroll, footer)");
    // With the footer gone, only the content's 900 x 100 frame remains to size it.
    EXPECT_EQ(inner->contentSize(), CGSizeMake(900, 100));

    uiManager->setSize(CGSizeMake(300, 200), scroll);
    // Lets the new size go through layout before the frames are checked.
    env.runUntilIdle();
    EXPECT_EQ(scroll->frame(), CGRectMake(0, 0, 300, 200)) << "a size from native code";
    EXPECT_EQ(inner->frame(), CGRectMake(0, 0, 300, 200)) << "laid out again at the new size";
}

// The first child stays out of the view tree until enableRefreshControl makes it the inner scroll
// view's refresh control. disableRefreshControl detaches it from both the control slot and any
// superview.
TEST_F(ScrollComponentViewTest, TheFirstChildBecomesTheRefreshControlOnlyWhenEnabled)
{
    run(R"(
        globalThis.scroll = host.views.create("ScrollView");
        globalThis.refresh = host.views.create("RefreshControl");
        globalThis.content = host.views.create("View");
        host.views.insertChild(scroll, refresh, 0);
        host.views.insertChild(scroll, content, 1);
    )");
    auto scroll = view<ScrollComponentView>("scroll");
    auto refresh = view<UIRefreshControl>("refresh");
    ASSERT_TRUE(scroll && refresh);
    const auto& inner = scroll->scrollView();
    EXPECT_EQ(refresh->superview(), nullptr);
    EXPECT_EQ(inner->subviews(), std::vector<std::shared_ptr<UIView>> { view("content") });

    scroll->enableRefreshControl();
    EXPECT_EQ(inner->refreshControl(), refresh);
    run("host.views.setFrame(content, 0, 0, 10, 10)");
    EXPECT_EQ(inner->refreshControl(), refresh) << "later child updates keep it";
    scroll->disableRefreshControl();
    EXPECT_EQ(inner->refreshControl(), nullptr);
    EXPECT_EQ(refresh->superview(), nullptr);

    run("host.views.removeChild(scroll, refresh)");
    scroll->enableRefreshControl();
    // After the removal the first child is the plain content view, so enabling attaches nothing.
    EXPECT_EQ(inner->refreshControl(), nullptr) << "a first child that is no refresh control is left alone";
}

// The base ComponentView hook runs first, and already finds the inner scroll view placed under the
// scroll view; the scroll hook runs after it. The plain ComponentView made last fails the cast in
// the base hook, so it adds nothing to the two recorded entries.
TEST(ScrollComponentViewHooksTest, InitHooksRunAfterTheBaseViewsWithTheInnerScrollViewInPlace)
{
    TestEnvironment env;
    // Hooks stay for the rest of the process, so what they record must too.
    static auto* calls = new std::vector<std::string>;
    ComponentView::addInitHook("ScrollComponentViewHooksTest", [](const std::shared_ptr<ComponentView>& view) {
        if (auto scroll = std::dynamic_pointer_cast<ScrollComponentView>(view))
            calls->push_back(scroll->scrollView()->superview() == scroll ? "base, inner in place" : "base");
    });
    ScrollComponentView::addInitHook("ScrollComponentViewHooksTest", [](const std::shared_ptr<ScrollComponentView>& view) {
        calls->push_back(view->scrollView() ? "scroll" : "scroll without inner view");
    });
    // Clears entries from any earlier run in this process, so only the two creations below are
    // counted.
    calls->clear();
    ScrollComponentView::create(nullptr);
    ComponentView::create();
    EXPECT_EQ(*calls, (std::vector<std::string> { "base, inner in place", "scroll" }));
}

TEST(TouchHandlerTest, AttachesToOneViewAtATime)
{
    TestEnvironment env;
    auto handler = TouchHandler::create(nullptr);
    auto first = UIView::create();
    auto second = UIView::create();
    handler->attachToView(first);
    handler->attachToView(second);
    EXPECT_EQ(handler->attachedView(), second);
    // Detaching from a view that is no longer attached leaves the current attachment alone.
    handler->detachFromView(first);
    EXPECT_EQ(handler->attachedView(), second);
    handler->detachFromView(second);
    EXPECT_EQ(handler->attachedView(), nullptr);
}

} // namespace
