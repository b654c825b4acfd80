/*
 * Tests UIView: how geometry and appearance are mirrored into its CALayer, subview ordering, move
 * callbacks and hooks, coordinate conversion across views and windows, hit testing, deferred
 * layout, very deep chains, and first responder rules. RecordingView logs its move, subview and
 * layout callbacks as "<name> <callback>" into a shared log, and LayoutCountingView counts its
 * layout passes. Layout runs only when the TestEnvironment drains the main queue, so tests mark
 * views first and then run the queue to see what was laid out. Process-wide recording hooks write
 * into whichever log s_hookLog points at.
 */
#include "platform/uikit/UIView.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/TestEnvironment.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"
#include "platform/uikit/UIWindow.h"
#include "platform/graphics/tests/GeometryTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <numbers>
#include <utility>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Logs every move callback as "<name> <callback>".
class RecordingView : public UIView {
public:
    // The constructor is private, so views are only made here and passed through adopt, which
    // yields the shared pointer the view API uses.
    static std::shared_ptr<RecordingView> create(std::string name, Log& log, CGRect frame = CGRectZero)
    {
        return adopt(new RecordingView(std::move(name), log, frame));
    }

    void willMoveToSuperview(const std::shared_ptr<UIView>& newSuperview) override
    {
        record(newSuperview ? "willMoveToSuperview" : "willMoveToSuperview(null)");
    }
    void didMoveToSuperview() override { record("didMoveToSuperview"); }
    void willMoveToWindow(const std::shared_ptr<UIWindow>& newWindow) override
    {
        record(newWindow ? "willMoveToWindow" : "willMoveToWindow(null)");
    }
    // window() is read after the move, so a null result here means the view has just left its
    // window.
    void didMoveToWindow() override { record(window() ? "didMoveToWindow" : "didMoveToWindow(null)"); }
    void didAddSubview(const std::shared_ptr<UIView>&) override { record("didAddSubview"); }
    void willRemoveSubview(const std::shared_ptr<UIView>&) override { record("willRemoveSubview"); }
    void layoutSubviews() override { record("layoutSubviews"); }
    // Returning true makes this view able to take first responder; a plain UIView refuses.
    bool canBecomeFirstResponder() const override { return true; }

    const std::string& name() const { return m_name; }

private:
    RecordingView(std::string name, Log& log, CGRect frame)
        : UIView(frame)
        , m_name(std::move(name))
        , m_log(log)
    {
    }
    void record(const std::string& what) { m_log.push_back(m_name + " " + what); }

    std::string m_name;
    Log& m_log;
};

// Counts its layout passes; `onLayout` runs inside each.
class LayoutCountingView : public UIView {
public:
    static std::shared_ptr<LayoutCountingView> create() { return adopt(new LayoutCountingView); }

    // The counter is bumped before onLayout runs, so the callback sees the number of the current
    // pass; the re-marking test relies on this.
    void layoutSubviews() override
    {
        ++layouts;
        if (onLayout)
            onLayout();
    }

    int layouts = 0;
    // Runs inside each layout pass. Tests use it to change other views or re-mark this one during
    // the pass.
    std::function<void()> onLayout;

private:
    LayoutCountingView()
        : UIView(CGRectZero)
    {
    }
};

// Process-wide hooks cannot be removed, so they record into whatever log the
// running test points them at.
Log* s_hookLog = nullptr;

// `record` builds one hook per label. Views that are not RecordingViews, such as windows and plain
// views, are skipped, and nothing is logged while s_hookLog is null.
void installRecordingHooks()
{
    auto record = [](const char* what) {
        return [what](UIView& view) {
            if (!s_hookLog)
                return;
            if (auto* recording = dynamic_cast<RecordingView*>(&view))
                s_hookLog->push_back(recording->name() + " " + what);
        };
    };
    UIView::addDidMoveToSuperviewHook("test.recording", record("hook:superview"));
    UIView::addDidMoveToWindowHook("test.recording", record("hook:window"));
}

class UIViewTest : public ::testing::Test {
protected:
    // The pointer is also cleared on setup, so hooks installed by an earlier test stay silent
    // until this test points them at its log.
    void SetUp() override { s_hookLog = nullptr; }
    void TearDown() override { s_hookLog = nullptr; }

    TestEnvironment env;
    Log log;
};

// Maps subviews to their layers, giving the sublayer order the parent's layer is expected to have.
std::vector<std::shared_ptr<CALayer>> layersOf(const std::vector<std::shared_ptr<UIView>>& views)
{
    std::vector<std::shared_ptr<CALayer>> layers;
    for (const auto& view : views)
        layers.push_back(view->layer());
    return layers;
}

} // namespace

TEST_F(UIViewTest, GeometryAndAppearanceLiveInTheLayer)
{
    // A frame of (10,20,100,50) becomes a layer position at its centre, (60,45), and bounds of the
    // same size at origin zero.
    auto view = UIView::create(CGRectMake(10, 20, 100, 50));
    auto layer = view->layer();
    EXPECT_EQ(layer->position(), CGPointMake(60, 45));
    EXPECT_EQ(layer->bounds(), CGRectMake(0, 0, 100, 50));
    EXPECT_EQ(view->center(), CGPointMake(60, 45));

    // The centre stays (60,45), so a 40x30 size gives a frame origin of (60-20, 45-15) = (40,30).
    // The bounds origin (5,5) does not move the frame.
    view->setBounds(CGRectMake(5, 5, 40, 30)); // keeps the centre
    EXPECT_EQ(view->frame(), CGRectMake(40, 30, 40, 30));
    view->setCenter(CGPointMake(0, 0));
    EXPECT_EQ(view->frame(), CGRectMake(-20, -15, 40, 30));
    EXPECT_EQ(layer->position(), CGPointMake(0, 0));

    // A scale of (2,3) about the centre (0,0) turns the 40x30 bounds into an 80x90 frame at
    // (-40,-45).
    view->setTransform(CGAffineTransformMakeScale(2, 3));
    EXPECT_TRUE(CATransform3DEqualToTransform(layer->transform(), CATransform3DMakeScale(2, 3, 1)));
    EXPECT_EQ(view->transform(), CGAffineTransformMakeScale(2, 3));
    EXPECT_EQ(view->frame(), CGRectMake(-40, -45, 80, 90)) << "the frame is the transformed bounds";
    EXPECT_EQ(view->bounds(), CGRectMake(5, 5, 40, 30)) << "a transform leaves the bounds alone";
    // With the scale still applied, setting an 80x90 frame divides back to 40x30 bounds, and the
    // centre becomes the frame's middle, (40,45).
    view->setFrame(CGRectMake(0, 0, 80, 90));
    EXPECT_EQ(view->bounds().size, CGSizeMake(40, 30));
    EXPECT_EQ(view->center(), CGPointMake(40, 45));

    view->setAlpha(0.25);
    view->setHidden(true);
    view->setClipsToBounds(true);
    view->setBackgroundColor(UIColor::colorWithRed(1, 0, 0, 1));
    EXPECT_EQ(layer->opacity(), 0.25);
    EXPECT_TRUE(layer->isHidden());
    EXPECT_TRUE(layer->masksToBounds());
    EXPECT_EQ(layer->backgroundColor(), (RGBAColor { 1, 0, 0, 1 }));
    EXPECT_EQ(view->backgroundColor(), UIColor::colorWithRed(1, 0, 0, 1));
    // A nullopt colour clears the layer's background entirely, rather than setting a clear colour.
    view->setBackgroundColor(std::nullopt);
    EXPECT_FALSE(layer->backgroundColor().has_value());
}

TEST_F(UIViewTest, SubviewOrderingKeepsTheLayersInStep)
{
    auto parent = UIView::create();
    auto a = UIView::create(), b = UIView::create(), c = UIView::create(), d = UIView::create();
    auto extra = CALayer::create();
    // The extra layer is removed before comparing, so subview moves are checked without the view's
    // own layers counted as subviews.
    parent->layer()->addSublayer(extra); // a layer of the view's own, not a subview's
    using Views = std::vector<std::shared_ptr<UIView>>;

    auto expectOrder = [&](const Views& expected) {
        EXPECT_EQ(parent->subviews(), expected);
        auto layers = parent->layer()->sublayers();
        std::erase(layers, extra);
        EXPECT_EQ(layers, layersOf(expected));
    };

    parent->addSubview(a);
    parent->addSubview(b);
    // Inserting at index 1 places c between a and b.
    parent->insertSubview(c, 1);
    expectOrder({ a, c, b });
    parent->insertSubviewBelow(d, a);
    expectOrder({ d, a, c, b });
    // d is already a subview, so inserting it above b moves it from the front of the list to the
    // end.
    parent->insertSubviewAbove(d, b);
    expectOrder({ a, c, b, d });
    parent->bringSubviewToFront(a);
    expectOrder({ c, b, d, a });
    parent->sendSubviewToBack(d);
    expectOrder({ d, c, b, a });
    // Re-adding an existing subview moves it to the front, and its layer moves in step.
    parent->addSubview(c); // already a subview: to the front
    expectOrder({ d, b, a, c });
    // Trace from {d,b,a,c}: index 99 is past the end and puts b last, giving {d,a,c,b}; index -1
    // puts a first, giving {a,d,c,b}.
    parent->insertSubview(b, 99);
    parent->insertSubview(a, -1);
    expectOrder({ a, d, c, b });
    parent->bringSubviewToFront(UIView::create()); // not a subview: nothing
    expectOrder({ a, d, c, b });

    auto other = UIView::create();
    // Adding d to another view first takes both its view and its layer out of the old parent.
    other->addSubview(d);
    expectOrder({ a, c, b });
    EXPECT_EQ(d->superview(), other);
    EXPECT_EQ(d->layer()->superlayer(), other->layer());
    b->removeFromSuperview();
    expectOrder({ a, c });
    EXPECT_EQ(b->superview(), nullptr);
    EXPECT_EQ(b->layer()->superlayer(), nullptr);

    a->addSubview(b);
    EXPECT_TRUE(b->isDescendantOfView(parent));
    // A view counts as a descendant of itself.
    EXPECT_TRUE(b->isDescendantOfView(b));
    EXPECT_FALSE(parent->isDescendantOfView(b));
    EXPECT_FALSE(b->isDescendantOfView(other));

    // Superview links are weak: releasing the parent frees it and leaves its former subviews with
    // no superview.
    std::weak_ptr<UIView> weakParent = parent;
    parent.reset();
    EXPECT_TRUE(weakParent.expired()) << "subviews must not keep their superview alive";
    EXPECT_EQ(a->superview(), nullptr);
}

TEST_F(UIViewTest, AddingAViewBelowItselfIsFatal)
{
    // The threadsafe style runs each death test in a newly started copy of the test process rather
    // than a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto parent = UIView::create();
    auto child = UIView::create();
    parent->addSubview(child);
    // Adding an ancestor, or the view itself, as a subview must abort with a message containing
    // "subview of itself".
    EXPECT_DEATH(child->addSubview(parent), "subview of itself");
    EXPECT_DEATH(parent->addSubview(parent), "subview of itself");
}

TEST_F(UIViewTest, MoveCallbacksComeInOrderAndOnlyWhenTheWindowChanges)
{
    installRecordingHooks();
    s_hookLog = &log;
    auto window = UIWindow::create(CGRectMake(0, 0, 100, 100));
    auto parent = RecordingView::create("parent", log);
    window->addSubview(parent);
    auto child = RecordingView::create("child", log);
    auto grandchild = RecordingView::create("grandchild", log);
    child->addSubview(grandchild);
    log.clear();

    // Order when a subtree joins a window: willMoveToSuperview, willMoveToWindow top down, each
    // didMoveToWindow followed by its hook, then didMoveToSuperview and its hook, then the new
    // superview's didAddSubview.
    parent->addSubview(child);
    EXPECT_EQ(log, (Log { "child willMoveToSuperview", "child willMoveToWindow", "grandchild willMoveToWindow",
                        "child didMoveToWindow", "child hook:window", "grandchild didMoveToWindow", "grandchild hook:window",
                        "child didMoveToSuperview", "child hook:superview", "parent didAddSubview" }));
    log.clear();

    auto sibling = RecordingView::create("sibling", log);
    parent->addSubview(sibling);
    log.clear();
    parent->sendSubviewToBack(sibling);
    parent->bringSubviewToFront(child);
    EXPECT_EQ(log, Log {}) << "reordering moves nothing";

    // Moving within the same window changes the superview only, so no window callbacks are sent.
    sibling->addSubview(child); // another superview in the same window
    EXPECT_EQ(log, (Log { "parent willRemoveSubview", "child willMoveToSuperview", "child didMoveToSuperview",
                        "child hook:superview", "sibling didAddSubview" }));
    log.clear();

    // Leaving the window sends the same sequence with null arguments, after the old superview's
    // willRemoveSubview.
    child->removeFromSuperview();
    EXPECT_EQ(log, (Log { "sibling willRemoveSubview", "child willMoveToSuperview(null)", "child willMoveToWindow(null)",
                        "grandchild willMoveToWindow(null)", "child didMoveToWindow(null)", "child hook:window",
                        "grandchild didMoveToWindow(null)", "grandchild hook:window", "child didMoveToSuperview",
                        "child hook:superview" }));
    log.clear();

    child->removeFromSuperview(); // no superview: nothing
    auto detached = RecordingView::create("detached", log);
    // The window stays null here, so only superview callbacks are sent.
    detached->addSubview(child); // outside any window
    EXPECT_EQ(log, (Log { "child willMoveToSuperview", "child didMoveToSuperview", "child hook:superview", "detached didAddSubview" }));

    // A hook name already in use is refused, and the closure must never run.
    EXPECT_FALSE(UIView::addDidMoveToWindowHook("test.recording", [](UIView&) { FAIL() << "installed twice"; }));

    auto otherWindow = UIWindow::create(CGRectMake(0, 0, 100, 100));
    otherWindow->addSubview(detached);
    EXPECT_EQ(grandchild->window(), otherWindow);
    window->addSubview(detached);
    EXPECT_EQ(grandchild->window(), window) << "the whole subtree follows its root between windows";
    detached->removeFromSuperview();
    EXPECT_EQ(grandchild->window(), nullptr);
}

// Expected values trace like this: b's origin is (-50,-50) from its centre in its own units,
// scaled by 2 to (-100,-100), giving (-20,-10) in a. Subtracting a's bounds origin and adding its
// frame origin gives (-10,-40) in window1. A detached root's frame is taken as screen coordinates:
// e's origin goes to d's (10,10), then to (1010,1010) on screen, then to (1000,1040) in a.
TEST_F(UIViewTest, ConvertsBetweenAnyTwoViewsAndWindows)
{
    // window1 (0,0 400x800) > a (frame 10,20 200x200, bounds origin 0,50) > b (30,40 100x100, scaled 2)
    // window2 (400,100 200x200) > c (5,5 50x50)
    // detached root d (1000,1000 100x100) > e (10,10 10x10)
    auto window1 = UIWindow::create(CGRectMake(0, 0, 400, 800));
    auto window2 = UIWindow::create(CGRectMake(400, 100, 200, 200));
    auto a = UIView::create(CGRectMake(10, 20, 200, 200));
    a->setBounds(CGRectMake(0, 50, 200, 200));
    auto b = UIView::create(CGRectMake(30, 40, 100, 100));
    b->setTransform(CGAffineTransformMakeScale(2, 2));
    auto c = UIView::create(CGRectMake(5, 5, 50, 50));
    auto d = UIView::create(CGRectMake(1000, 1000, 100, 100));
    auto e = UIView::create(CGRectMake(10, 10, 10, 10));
    window1->addSubview(a);
    a->addSubview(b);
    window2->addSubview(c);
    d->addSubview(e);
    std::shared_ptr<UIView> none;

    struct Case {
        const char* name;
        std::shared_ptr<UIView> from;
        std::shared_ptr<UIView> to;
        CGPoint point;
        CGPoint expected;
    };
    const Case cases[] = {
        { "to the superview, bounds origin", a, window1, { 0, 50 }, { 10, 20 } },
        { "transformed grandchild to its window", b, window1, { 0, 0 }, { -10, -40 } },
        { "null is the view's window", b, none, { 0, 0 }, { -10, -40 } },
        { "transformed centre stays", b, a, { 50, 50 }, { 80, 90 } },
        { "across windows through the screen", c, a, { 0, 0 }, { 395, 135 } },
        { "window to window", window1, window2, { 0, 0 }, { -400, -100 } },
        { "null in the second window", c, none, { 0, 0 }, { 5, 5 } },
        { "outside any window, null is the root", e, none, { 0, 0 }, { 10, 10 } },
        { "a detached tree meets windows in screen space", e, a, { 0, 0 }, { 1000, 1040 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectNear(c.from->convertPoint(c.point, c.to), c.expected);
        // Each case is also checked in reverse, so convertPointFrom must undo convertPoint
        // exactly.
        expectNear(c.from->convertPointFrom(c.expected, c.to), c.point);
    }
    // Under b's scale of 2, its 100x100 bounds cover 200x200 in window space.
    expectNear(b->convertRect(b->bounds(), nullptr), CGRectMake(-10, -40, 200, 200));
    expectNear(window1->convertRectFrom(b->bounds(), b), CGRectMake(-10, -40, 200, 200));
    expectNear(c->convertRect(CGRectMake(0, 0, 10, 10), window1), CGRectMake(405, 105, 10, 10));
}

TEST_F(UIViewTest, HitTestingFindsTheFrontmostInteractiveView)
{
    auto root = UIView::create(CGRectMake(0, 0, 300, 300));
    auto back = UIView::create(CGRectMake(0, 0, 200, 200));
    auto front = UIView::create(CGRectMake(100, 100, 100, 100));
    // Scaling the 50x50 view by 2 about its centre (25,25) spans -25..75 in front, which is
    // 75..175 in root.
    auto scaled = UIView::create(CGRectMake(0, 0, 50, 50)); // inside front, scaled to cover 100x100 about its centre
    scaled->setTransform(CGAffineTransformMakeScale(2, 2));
    root->addSubview(back);
    root->addSubview(front);
    front->addSubview(scaled);

    // Later subviews are tested first, so front wins wherever it overlaps back. A point in no
    // subview returns root, and a point outside root returns null.
    EXPECT_EQ(root->hitTest({ 50, 50 }), back);
    EXPECT_EQ(root->hitTest({ 180, 180 }), front);
    EXPECT_EQ(root->hitTest({ 170, 170 }), scaled) << "the scaled view reaches beyond its untransformed frame";
    EXPECT_EQ(root->hitTest({ 250, 250 }), root);
    EXPECT_EQ(root->hitTest({ 350, 10 }), nullptr);

    front->setUserInteractionEnabled(false);
    EXPECT_EQ(root->hitTest({ 180, 180 }), back);
    front->setUserInteractionEnabled(true);
    front->setHidden(true);
    EXPECT_EQ(root->hitTest({ 180, 180 }), back);
    front->setHidden(false);
    // An alpha of 0.001 is expected to drop front out of hit testing, just like hiding it or
    // disabling its interaction.
    front->setAlpha(0.001);
    EXPECT_EQ(root->hitTest({ 180, 180 }), back);
}

TEST_F(UIViewTest, LayoutRunsOncePerRequestParentsFirst)
{
    auto parent = RecordingView::create("parent", log, CGRectMake(0, 0, 100, 100));
    auto child = RecordingView::create("child", log, CGRectMake(0, 0, 10, 10));
    parent->addSubview(child);
    log.clear();
    env.runUntilIdle();
    // Newly made views start marked for layout, and the parent is laid out before its child.
    EXPECT_EQ(log, (Log { "parent layoutSubviews", "child layoutSubviews" })) << "new views need layout";
    log.clear();

    // Marks are merged: three requests still give one pass per view, parent first.
    child->setNeedsLayout();
    parent->setNeedsLayout();
    parent->setNeedsLayout();
    EXPECT_EQ(log, Log {}) << "layout waits for the main queue";
    env.runUntilIdle();
    EXPECT_EQ(log, (Log { "parent layoutSubviews", "child layoutSubviews" }));
    log.clear();

    child->setCenter({ 40, 40 });
    env.runUntilIdle();
    EXPECT_EQ(log, Log {}) << "moving does not need layout";
    child->setFrame(CGRectMake(0, 0, 20, 10));
    // layoutIfNeeded lays the view out at once and clears its mark, so the later idle run adds no
    // second pass.
    child->layoutIfNeeded();
    EXPECT_EQ(log, (Log { "child layoutSubviews" })) << "a new size does";
    env.runUntilIdle();
    EXPECT_EQ(log, (Log { "child layoutSubviews" }));
}

// A view that gathers its surroundings in layoutSubviews must see where it
// lands, even when it was given its frame, and laid out, before.
TEST_F(UIViewTest, AViewAddedOrMovedToASuperviewIsLaidOutThere)
{
    auto first = RecordingView::create("first", log, CGRectMake(0, 0, 100, 100));
    auto second = RecordingView::create("second", log, CGRectMake(0, 0, 100, 100));
    auto view = RecordingView::create("view", log, CGRectMake(0, 0, 10, 10));
    env.runUntilIdle();
    const auto layouts = [this] {
        Log laidOut;
        std::copy_if(log.begin(), log.end(), std::back_inserter(laidOut), [](const std::string& line) { return line.ends_with("layoutSubviews"); });
        log.clear();
        return laidOut;
    };
    layouts();

    first->addSubview(view);
    env.runUntilIdle();
    EXPECT_EQ(layouts(), (Log { "first layoutSubviews", "view layoutSubviews" }));
    // The new superview, the moved view and the old superview are all laid out, since both
    // superviews' subviews changed.
    second->addSubview(view);
    env.runUntilIdle();
    EXPECT_EQ(layouts(), (Log { "second layoutSubviews", "view layoutSubviews", "first layoutSubviews" }));
    second->addSubview(RecordingView::create("other", log));
    env.runUntilIdle();
    layouts();
    second->bringSubviewToFront(view);
    env.runUntilIdle();
    EXPECT_EQ(layouts(), (Log { "second layoutSubviews" })) << "reordering among siblings moves nothing";
}

// Nothing walks a tree by recursion: a chain deeper than any stack joins and
// leaves a window, takes touches, converts, draws and goes.
TEST_F(UIViewTest, ADeepChainJoinsAWindowIsHitDrawnAndReleasedWithoutRecursion)
{
    // 200,000 links is deeper than any call stack could hold if the tree were walked by recursion.
    constexpr int kDepth = 200'000;
    auto window = UIWindow::create(CGRectMake(0, 0, 40, 40));
    auto top = UIView::create(CGRectMake(0, 0, 20, 20));
    auto bottom = RecordingView::create("bottom", log, CGRectMake(3, 0, 20, 20));
    bottom->setBackgroundColor(UIColor::colorWithRed(1, 0, 0, 1));
    // The links step one point left, then one right.
    std::shared_ptr<UIView> link = top;
    for (int i = 0; i < kDepth; ++i) {
        // Offsets alternate -1 and +1, so after an even number of links they cancel and bottom's x
        // of 3 maps to 3 in the window; bottom's (1,2) becomes (4,2).
        auto next = UIView::create(CGRectMake(i % 2 == 0 ? -1 : 1, 0, 20, 20));
        link->addSubview(next);
        link = std::move(next);
    }
    link->addSubview(bottom);
    std::weak_ptr<UIView> lastLink = link;
    link.reset();
    window->makeKeyAndVisible();
    log.clear();
    window->addSubview(top);
    // Only bottom is a RecordingView, so it is the only view that logs anything while the whole
    // chain joins the window.
    EXPECT_EQ(log, (Log { "bottom willMoveToWindow", "bottom didMoveToWindow" }));
    EXPECT_EQ(bottom->window(), window);
    env.runUntilIdle();
    EXPECT_TRUE(std::find(log.begin(), log.end(), "bottom layoutSubviews") != log.end());

    EXPECT_EQ(bottom->convertPoint(CGPointMake(1, 2), nullptr), CGPointMake(4, 2));
    EXPECT_EQ(bottom->convertPointFrom(CGPointMake(4, 2), window), CGPointMake(1, 2));
    EXPECT_EQ(window->hitTest(CGPointMake(5, 5)), bottom);
    bottom->setUserInteractionEnabled(false);
    // With bottom ignoring touches, the hit falls to the deepest link, which only the weak pointer
    // still names.
    EXPECT_EQ(window->hitTest(CGPointMake(5, 5)), lastLink.lock());

    window->setBackgroundColor(UIColor::whiteColor());
    auto context = CGContext::createBitmap(window->bounds().size, 1, CGContext::Opaque::Yes);
    window->layer()->renderInContext(*context);
    // bottom spans x 3..23 and y 0..20 in the window, so (5,5) shows its red. (30,30) lies outside
    // every link and shows the window's white.
    EXPECT_EQ(context->makeImage()->colorAt(5, 5), (RGBAColor { 1, 0, 0, 1 }));
    EXPECT_EQ(context->makeImage()->colorAt(30, 30), (RGBAColor { 1, 1, 1, 1 }));

    log.clear();
    top->removeFromSuperview();
    EXPECT_EQ(log, (Log { "bottom willMoveToWindow(null)", "bottom didMoveToWindow(null)" }));
    std::weak_ptr<UIView> weakBottom = bottom;
    // Releasing the last references must free the whole chain without recursion; the weak pointer
    // confirms bottom is gone.
    bottom.reset();
    top.reset();
    EXPECT_TRUE(weakBottom.expired());
}

TEST_F(UIViewTest, LayoutVisitsOnlyMarkedViewsEachOncePerTurn)
{
    using Views = std::vector<std::shared_ptr<LayoutCountingView>>;
    auto root = LayoutCountingView::create();
    Views all { root };
    Views rows; // a wide level: rows of one cell each
    Views cells;
    for (int i = 0; i < 100; ++i) {
        rows.push_back(LayoutCountingView::create());
        cells.push_back(LayoutCountingView::create());
        rows.back()->addSubview(cells.back());
        root->addSubview(rows.back());
    }
    Views chain { root }; // and a deep one
    for (int i = 0; i < 200; ++i) {
        chain.push_back(LayoutCountingView::create());
        chain[chain.size() - 2]->addSubview(chain.back());
    }
    all.insert(all.end(), rows.begin(), rows.end());
    all.insert(all.end(), cells.begin(), cells.end());
    all.insert(all.end(), chain.begin() + 1, chain.end());
    // The views laid out since the last call, each expected once.
    const auto laidOut = [&] {
        Views views;
        for (const auto& view : all) {
            // No view may be laid out more than once between checks. exchange resets each counter
            // for the next check.
            EXPECT_LE(view->layouts, 1);
            if (std::exchange(view->layouts, 0) > 0)
                views.push_back(view);
        }
        return views;
    };
    env.runUntilIdle();
    EXPECT_EQ(laidOut(), all) << "new views start marked";

    struct Case {
        const char* name;
        Views marked;
        Views expected;
    };
    const Case cases[] = {
        { "nothing", {}, {} },
        { "the deepest view", { chain.back() }, { chain.back() } },
        { "a cell, its row and the cell again", { cells[40], rows[40], cells[40] }, { rows[40], cells[40] } },
        { "views on both levels", { cells[7], chain[100], cells[93] }, { cells[7], cells[93], chain[100] } },
    };
    for (const auto& [name, marked, expected] : cases) {
        SCOPED_TRACE(name);
        for (const auto& view : marked)
            view->setNeedsLayout();
        EXPECT_EQ(laidOut(), Views {}) << "layout waits for the main queue";
        env.runUntilIdle();
        EXPECT_EQ(laidOut(), expected);
    }

    // A size set during the pass lays the subview out in the same pass; a view
    // marking itself again waits for the next turn.
    std::weak_ptr<LayoutCountingView> weakCell = cells[3];
    // A size set on a subview during its parent's pass lays that subview out in the same turn.
    rows[3]->onLayout = [weakCell] { weakCell.lock()->setFrame(CGRectMake(0, 0, 5, 5)); };
    std::weak_ptr<LayoutCountingView> weakLink = chain[50];
    // A view that re-marks itself during its own pass waits for the next turn. The check on
    // layouts == 1 stops it from marking itself forever.
    chain[50]->onLayout = [weakLink] {
        if (weakLink.lock()->layouts == 1)
            weakLink.lock()->setNeedsLayout();
    };
    rows[3]->setNeedsLayout();
    chain[50]->setNeedsLayout();
    // One turn runs one layout pass. This separates same-turn from next-turn work, which
    // runUntilIdle would merge.
    dispatch::runMainQueueTurn();
    EXPECT_EQ(rows[3]->layouts, 1);
    EXPECT_EQ(cells[3]->layouts, 1);
    EXPECT_EQ(chain[50]->layouts, 1);
    dispatch::runMainQueueTurn();
    EXPECT_EQ(chain[50]->layouts, 2);
    env.runUntilIdle();
    EXPECT_EQ(chain[50]->layouts, 2);
    rows[3]->onLayout = nullptr;
    chain[50]->onLayout = nullptr;
    chain[50]->layouts = 0;
    laidOut();

    // A marked view that moves, or leaves the tree, is laid out where it ends up.
    cells[10]->setNeedsLayout();
    rows[11]->addSubview(cells[10]);
    cells[12]->setNeedsLayout();
    cells[12]->removeFromSuperview();
    env.runUntilIdle();
    // rows[10] and rows[12] lose a subview and rows[11] gains one, so all three are laid out.
    // cells[12] is laid out although it left the tree.
    EXPECT_EQ(laidOut(), (Views { rows[10], rows[11], rows[12], cells[10], cells[12] })) << "rows lay out when their subviews change";
}

TEST_F(UIViewTest, OneFirstResponderPerWindowAndNoneOutsideWindows)
{
    auto window = UIWindow::create(CGRectMake(0, 0, 100, 100));
    auto first = RecordingView::create("first", log);
    auto second = RecordingView::create("second", log);
    auto plain = UIView::create();
    window->addSubview(plain);

    // A view outside any window cannot become first responder.
    EXPECT_FALSE(first->becomeFirstResponder()) << "outside any window";
    window->addSubview(first);
    window->addSubview(second);
    EXPECT_FALSE(plain->becomeFirstResponder()) << "a plain view cannot become first responder";
    EXPECT_TRUE(first->becomeFirstResponder());
    EXPECT_TRUE(first->isFirstResponder());
    // A window has one first responder, so second taking over resigns first.
    EXPECT_TRUE(second->becomeFirstResponder());
    EXPECT_FALSE(first->isFirstResponder());

    second->removeFromSuperview();
    EXPECT_FALSE(second->isFirstResponder()) << "leaving the window resigns";
    window->addSubview(second);
    // A view that left the window does not get first responder back when it returns. Its next
    // responder is then the window it sits in directly.
    EXPECT_FALSE(second->isFirstResponder());
    EXPECT_EQ(second->nextResponder(), window);
}
