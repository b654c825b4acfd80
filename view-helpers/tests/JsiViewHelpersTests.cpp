/*
 * Exercises __viewHelpers from JavaScript through ViewHelpersFixture's run(). It checks that
 * install() puts three one-parameter functions in place, replaces them on each call and serves the
 * module's own bridge. It checks that measureView reports a view's rectangle relative to its root
 * view and that scrollToChild finds a scroll view and its child and scrolls. It also checks how
 * the JsiConversions helpers move dictionaries, arrays and strings between C++ and JavaScript.
 */
#include "view-helpers/JsiViewHelpers.h"

#include "framework/JavaScriptRuntime.h"
#include "framework/ScrollComponentView.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "view-helpers/JsiConversions.h"
#include "view-helpers/tests/ViewHelpersFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Written to standard output by every install() call, including one that then fails off the
// JavaScript thread.
constexpr const char* kInstallLine = "Installing JsiViewHelpers polyfill Bindings...\n";

class JsiViewHelpersTest : public ViewHelpersFixture {
protected:
    std::string measured(const std::string& tagExpression)
    {
        return run("JSON.stringify(__viewHelpers.measureView(" + tagExpression + ")) ?? 'undefined'").asString();
    }
};

TEST_F(JsiViewHelpersTest, InstallPutsThreeOneParameterFunctionsOnTheGlobalObject)
{
    // The keys come in this order, and each function declares one parameter.
    EXPECT_EQ(run("Object.keys(__viewHelpers).join()"), Value("measureView,measureText,scrollToChild"));
    EXPECT_EQ(run("Object.values(__viewHelpers).every(f => typeof f === 'function' && f.length === 1)"), Value(true));
}

TEST_F(JsiViewHelpersTest, EachInstallReplacesTheObjectAndWritesItsLine)
{
    run("globalThis.first = __viewHelpers");
    testing::internal::CaptureStdout();
    // Called from script, install runs on the JavaScript thread and returns true, putting a new
    // object in place of the one saved in first.
    EXPECT_EQ(run("host.modules.JsiViewHelpers.install()"), Value(true));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), kInstallLine);
    EXPECT_EQ(run("first !== __viewHelpers && typeof __viewHelpers.measureView === 'function'"), Value(true));
    // Functions installed earlier keep working.
    EXPECT_EQ(run("first.measureView(root).width"), Value(390));
}

TEST_F(JsiViewHelpersTest, InstallServesTheModulesOwnBridgeWhenAnotherIsCurrent)
{
    auto other = Bridge::create();
    other->setUp();
    // Another bridge is now current; the install below must still reach root through the module's
    // own bridge, giving the fixture root's 390-point width.
    ASSERT_EQ(Bridge::current(), other);
    run("delete globalThis.__viewHelpers");
    testing::internal::CaptureStdout();
    EXPECT_EQ(run("host.modules.JsiViewHelpers.install()"), Value(true));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), kInstallLine);
    EXPECT_EQ(run("__viewHelpers.measureView(root).width"), Value(390));
    // Torn down so the second bridge does not outlive the test.
    other->invalidate();
}

TEST_F(JsiViewHelpersTest, InstallOffTheJavaScriptThreadInstallsNothing)
{
    testing::internal::CaptureStdout();
    // Called from the test thread rather than the JavaScript thread, so it returns false, yet the
    // line is still written.
    EXPECT_FALSE(module<JsiViewHelpers>("JsiViewHelpers")->install());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), kInstallLine);
}

TEST_F(JsiViewHelpersTest, MeasureViewGivesTheRectangleInItsRootView)
{
    // The root view sits inside another view, which does not count.
    auto screen = UIView::create(CGRectMake(0, 0, 390, 944));
    // root now sits 100 points down inside screen, yet measureView reports root at 0,0; label at
    // 5,7 inside card at 10,20 comes out at 15,27.
    root->setFrame(CGRectMake(0, 100, 390, 844));
    screen->addSubview(root);
    run(R"(
        globalThis.card = box(10, 20, 200, 300, root);
        globalThis.label = box(5, 7, 50, 40, card);
    )");
    EXPECT_EQ(measured("root"), R"({"width":390,"height":844,"x":0,"y":0})");
    EXPECT_EQ(measured("card"), R"({"width":200,"height":300,"x":10,"y":20})");
    EXPECT_EQ(measured("label"), R"({"width":50,"height":40,"x":15,"y":27})");
}

TEST_F(JsiViewHelpersTest, MeasureViewOutsideAnyRootViewUsesTheTopmostAncestor)
{
    run(R"(
        globalThis.loose = box(100, 100, 200, 200);
        globalThis.inner = box(5, 7, 50, 40, loose);
    )");
    // loose lies outside any root view and is its own topmost ancestor, so its 100,100 origin is
    // not counted.
    EXPECT_EQ(measured("loose"), R"({"width":200,"height":200,"x":0,"y":0})");
    EXPECT_EQ(measured("inner"), R"({"width":50,"height":40,"x":5,"y":7})");
}

TEST_F(JsiViewHelpersTest, MeasureViewGivesUndefinedForEmptyOrMissingViews)
{
    run(R"(
        globalThis.flat = box(0, 10, 100, 0, root);
        globalThis.thin = box(0, 10, 0, 100, root);
        globalThis.gone = box(0, 10, 100, 100, root);
        host.views.drop(gone);
    )");
    // Zero height, zero width, a dropped view, an unknown tag, a fractional tag and non-finite
    // numbers each give undefined rather than an error.
    for (const char* tag : { "flat", "thin", "gone", "99999", "1.5", "NaN", "-Infinity" })
        EXPECT_EQ(measured(tag), "undefined") << tag;
}

TEST_F(JsiViewHelpersTest, MeasureViewNeedsANumber)
{
    // A missing tag and a string tag throw TypeErrors naming the type they got.
    EXPECT_EQ(run("attempt(() => __viewHelpers.measureView())"), Value("TypeError: the reactTag of measureView must be a number, not undefined"));
    EXPECT_EQ(run("attempt(() => __viewHelpers.measureView(String(root)))"), Value("TypeError: the reactTag of measureView must be a number, not string"));
}

// In the key window's root view: a vertical list (300 × 400 points, nativeID
// "list", its content 3000 points tall) and a horizontal strip (nativeID
// "strip", 3000 points wide), each with an item 100 points long at 1000
// points in (nativeIDs "row" and "tile").
class ScrollToChildTest : public JsiViewHelpersTest {
protected:
    void SetUp() override
    {
        JsiViewHelpersTest::SetUp();
        auto controller = UIViewController::create();
        // root becomes the view of the key window's root view controller before the scroll views
        // are built inside it.
        controller->setView(root);
        window = UIWindow::create(CGRectMake(0, 0, 390, 844));
        window->setRootViewController(controller);
        window->makeKeyAndVisible();
        // Each scroll view is 300 × 400 points; the full-size box inside gives its content length,
        // and each item sits 1000 points in.
        run(R"(
            const scroller = (nativeID, y) => {
                const tag = host.views.create("ScrollView", { nativeID });
                host.views.insertChild(root, tag, 0);
                host.views.setFrame(tag, 0, y, 300, 400);
                return tag;
            };
            globalThis.list = scroller("list", 0);
            box(0, 0, 300, 3000, list);
            box(0, 1000, 300, 100, list, { nativeID: "row" });
            globalThis.strip = scroller("strip", 400);
            box(0, 0, 3000, 400, strip);
            box(1000, 0, 100, 400, strip, { nativeID: "tile" });
        )");
    }

    CGPoint offsetOf(const char* tagName)
    {
        auto component = std::dynamic_pointer_cast<ScrollComponentView>(viewForTag(run(tagName)));
        // A tag that does not resolve to a ScrollComponentView gives -1,-1, which no expected
        // offset matches.
        return component ? component->scrollView()->contentOffset() : CGPointMake(-1, -1);
    }

    // Runs the call and the scroll animation; the call must give undefined at once.
    void scroll(const std::string& options)
    {
        // scrollToChild returns before scrolling, so the scroll happens only as the environment's
        // clock advances.
        EXPECT_EQ(run("__viewHelpers.scrollToChild(" + options + ") === undefined"), Value(true)) << options;
        // Past the end of the animation, whatever the frame grid.
        env.advance(2 * UIScrollView::kScrollAnimationDuration);
    }

    std::shared_ptr<UIWindow> window;
};

TEST_F(ScrollToChildTest, ScrollsTheListFoundByTagOrNativeIDToTheChild)
{
    // row sits at 1000 in list's content, so offset 16 leaves contentOffset.y at 984, and
    // scrollToEnd adds its 100-point height for 1084. A null scrollViewId falls back to
    // scrollNativeID, and a scrollViewId wins over a scrollNativeID naming the other scroll view.
    // strip scrolls along x in the same way. The cases run in sequence, each with an absolute
    // target.
    const struct {
        const char* options;
        const char* scrolled;
        CGPoint offset;
    } cases[] = {
        { R"({ scrollViewId: list, childNativeID: "row", offset: 16, scrollToEnd: false })", "list", { 0, 984 } },
        { R"({ scrollViewId: list, childNativeID: "row", offset: 16, scrollToEnd: true })", "list", { 0, 1084 } },
        { R"({ scrollViewId: null, scrollNativeID: "list", childNativeID: "row", offset: 16, scrollToEnd: false })", "list", { 0, 984 } },
        { R"({ scrollNativeID: "strip", childNativeID: "tile", offset: 16, scrollToEnd: false })", "strip", { 984, 0 } },
        { R"({ scrollViewId: strip, scrollNativeID: "list", childNativeID: "tile", offset: 16, scrollToEnd: true })", "strip", { 1084, 0 } },
        { R"({ scrollViewId: list, childNativeID: "row", offset: 0, scrollToEnd: false })", "list", { 0, 1000 } },
    };
    for (const auto& c : cases) {
        scroll(c.options);
        EXPECT_EQ(offsetOf(c.scrolled), c.offset) << c.options;
    }
}

TEST_F(ScrollToChildTest, WhatCannotBeFoundScrollsNothing)
{
    run(R"(globalThis.plain = box(0, 0, 300, 400, root, { nativeID: "plain" }))");
    // No scroll view named, null and undefined, an unknown or fractional tag, an unknown nativeID,
    // a child under the other scroll view, and a plain view found by tag or by nativeID where a
    // scroll view is needed: none of them moves list or strip.
    for (const char* options : {
             R"({ childNativeID: "row", offset: 16, scrollToEnd: false })",
             R"({ scrollViewId: null, scrollNativeID: undefined, childNativeID: "row", offset: 16, scrollToEnd: false })",
             R"({ scrollViewId: 99999, childNativeID: "row", offset: 16, scrollToEnd: false })",
             R"({ scrollViewId: 1.5, childNativeID: "row", offset: 16, scrollToEnd: false })",
             R"({ scrollNativeID: "nowhere", childNativeID: "row", offset: 16, scrollToEnd: false })",
             R"({ scrollViewId: list, childNativeID: "tile", offset: 16, scrollToEnd: false })",
             R"({ scrollViewId: plain, childNativeID: "row", offset: 16, scrollToEnd: false })",
             R"({ scrollNativeID: "plain", childNativeID: "row", offset: 16, scrollToEnd: false })",
         }) {
        scroll(options);
        EXPECT_EQ(offsetOf("list"), CGPointMake(0, 0)) << options;
        EXPECT_EQ(offsetOf("strip"), CGPointMake(0, 0)) << options;
    }
}

TEST_F(ScrollToChildTest, BadOptionsRaiseTypeErrors)
{
    const struct {
        const char* options;
        const char* error;
    } cases[] = {
        { "", "TypeError: the options of scrollToChild must be an object, not undefined" },
        { R"({ scrollViewId: list, offset: 16, scrollToEnd: false })", R"(TypeError: the option "childNativeID" of scrollToChild must be a string, not undefined)" },
        { R"({ scrollViewId: list, childNativeID: "row", offset: "16", scrollToEnd: false })", R"(TypeError: the option "offset" of scrollToChild must be a number, not string)" },
        { R"({ scrollViewId: list, childNativeID: "row", offset: 16 })", R"(TypeError: the option "scrollToEnd" of scrollToChild must be a boolean, not undefined)" },
        { R"({ scrollViewId: list, childNativeID: "row", offset: 16, scrollToEnd: 1 })", R"(TypeError: the option "scrollToEnd" of scrollToChild must be a boolean, not number)" },
        { R"({ scrollViewId: String(list), childNativeID: "row", offset: 16, scrollToEnd: false })", R"(TypeError: the option "scrollViewId" of scrollToChild must be a number, not string)" },
        { R"({ scrollNativeID: 5, childNativeID: "row", offset: 16, scrollToEnd: false })", R"(TypeError: the option "scrollNativeID" of scrollToChild must be a string, not number)" },
    };
    for (const auto& c : cases) {
        // Each TypeError names the option and the type it got, and an omitted scrollToEnd counts
        // as undefined; advancing the clock afterwards shows that no scroll was started.
        EXPECT_EQ(run("attempt(() => __viewHelpers.scrollToChild(" + std::string(c.options) + "))"), Value(c.error)) << c.options;
        env.advance(UIScrollView::kScrollAnimationDuration);
        EXPECT_EQ(offsetOf("list"), CGPointMake(0, 0)) << c.options;
    }
}

// Runs `convert` on the JavaScript thread and keeps its value as the global `converted`.
class JsiConversionsTest : public BridgeFixture {
protected:
    void convert(std::function<JSValue(JavaScriptRuntime&)> conversion)
    {
        // runUntilIdle lets the JavaScript thread finish, so converted is set before the next run
        // reads it.
        bridge->runOnJSThread([conversion](JavaScriptRuntime& runtime) { runtime.setGlobalProperty("converted", conversion(runtime)); });
        env.runUntilIdle();
    }
};

TEST_F(JsiConversionsTest, OnlyStringsAndNumbersCrossAsThemselves)
{
    const Value::Dictionary dictionary {
        { "text", "ü" },
        { "number", 2.5 },
        { "yes", true },
        { "no", false },
        { "null", nullptr },
        { "nested", Value::Dictionary { { "a", 1 } } },
        { "list", Value::Array { 1 } },
        { "broken", std::string("\xff\xfe") },
    };
    convert([dictionary](JavaScriptRuntime& runtime) { return jsObjectFromDictionary(runtime, dictionary); });
    // Keys arrive sorted rather than in the order written.
    EXPECT_EQ(run("Object.keys(converted).join()"), Value("broken,list,nested,no,null,number,text,yes"));
    // Strings and numbers keep their values, true and false arrive as 1 and 0, null, a nested
    // dictionary and an array arrive as undefined, and the entry named broken arrives as an empty
    // string.
    EXPECT_EQ(run("JSON.stringify(Object.values(converted).map(v => v === undefined ? 'undefined' : v))"),
        Value(R"(["","undefined","undefined",0,"undefined",2.5,"ü",1])"));

    const Value::Array array { "a", Value(), 3, Value::Array {} };
    convert([array](JavaScriptRuntime& runtime) { return jsArrayFromArray(runtime, array); });
    // The empty Value and the nested array become elements that JSON.stringify writes as null,
    // while index 1 still exists in the array.
    EXPECT_EQ(run("Array.isArray(converted) && converted.length === 4 && 1 in converted"), Value(true));
    EXPECT_EQ(run("JSON.stringify(converted)"), Value(R"(["a",null,3,null])"));
}

TEST_F(JsiConversionsTest, JavaScriptStringsComeBackAsUtf8)
{
    auto text = std::make_shared<std::string>();
    // The string holds non-ASCII letters and an emoji outside the Basic Multilingual Plane, and it
    // must come back as the same UTF-8.
    bridge->runOnJSThread([text](JavaScriptRuntime& runtime) {
        *text = stringFromJSString(runtime, runtime.evaluateScript("'grüße 😀'", "test").value);
    });
    env.runUntilIdle();
    EXPECT_EQ(*text, "grüße 😀");
}

} // namespace
