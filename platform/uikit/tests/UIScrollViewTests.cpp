/*
 * Tests UIScrollView scrolling and drawing with the fixture below, which logs every contentOffset
 * change as an old and a new point. Animated offsets and simulated user scrolls advance only as
 * the tests call env.advance, so the tests check the offset between steps. Further tests cover
 * rendering with clipping, scrollRectToVisible, and where the refresh control sits among the
 * subviews. The last test checks associated objects on a plain UIView.
 */
#include "platform/uikit/UIScrollView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestEnvironment.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"
#include "platform/uikit/UIWindow.h"

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <vector>

namespace {

// A 100 x 200 scroll view at (10, 20) in a window, over 300 x 1000 of content.
class UIScrollViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = UIWindow::create(CGRectMake(0, 0, 390, 844));
        scrollView = UIScrollView::create(CGRectMake(10, 20, 100, 200));
        scrollView->setContentSize(CGSizeMake(300, 1000));
        window->addSubview(scrollView);
        observer = std::make_shared<int>(0);
        // std::any_cast throws unless both values are CGPoints, so each notification must carry
        // points and not some other type.
        scrollView->addObserver(observer, "contentOffset", [this](const std::string&, const KeyValueChange& change) {
            changes.push_back({ std::any_cast<CGPoint>(change.oldValue), std::any_cast<CGPoint>(change.newValue) });
        });
    }

    struct Change {
        CGPoint from;
        CGPoint to;
    };

    TestEnvironment env;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIScrollView> scrollView;
    std::shared_ptr<int> observer;
    std::vector<Change> changes;
};

} // namespace

TEST_F(UIScrollViewTest, TheOffsetIsTheBoundsOriginAndMovesTheContent)
{
    auto content = UIView::create(CGRectMake(0, 300, 100, 50));
    scrollView->addSubview(content);

    scrollView->setContentOffset(CGPointMake(0, 250));
    EXPECT_EQ(scrollView->contentOffset(), CGPointMake(0, 250));
    EXPECT_EQ(scrollView->bounds(), CGRectMake(0, 250, 100, 200));
    EXPECT_EQ(scrollView->frame(), CGRectMake(10, 20, 100, 200)) << "the scroll view itself stays";
    // Content at y 300 minus the offset 250, plus the scroll view's own y of 20, lands at window y
    // 70; x is 0 + 10.
    EXPECT_EQ(content->convertRect(content->bounds(), nullptr), CGRectMake(10, 70, 100, 50));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].from, CGPointZero);
    EXPECT_EQ(changes[0].to, CGPointMake(0, 250));

    scrollView->setContentOffset(CGPointMake(0, 250));
    EXPECT_EQ(changes.size(), 1u) << "an unchanged offset posts nothing";
    scrollView->setContentOffset(CGPointMake(0, -40));
    EXPECT_EQ(scrollView->contentOffset(), CGPointMake(0, -40)) << "set directly, the offset is not clamped";
}

// Rows scrolled past the scroll view's edges are not drawn over what lies
// around it; a plain view shows what overflows it unless told to clip.
TEST_F(UIScrollViewTest, ContentIsDrawnOnlyWithinTheScrollViewAndClippingIsHonouredOnAnyView)
{
    EXPECT_TRUE(scrollView->clipsToBounds());
    window->setBackgroundColor(UIColor::whiteColor());
    window->makeKeyAndVisible();
    auto row = UIView::create(CGRectMake(0, 150, 300, 100));
    row->setBackgroundColor(UIColor::colorWithRed(1, 0, 0, 1));
    scrollView->addSubview(row);
    auto plain = UIView::create(CGRectMake(200, 20, 100, 100));
    auto overflowing = UIView::create(CGRectMake(50, 50, 100, 100));
    overflowing->setBackgroundColor(UIColor::colorWithRed(1, 0, 0, 1));
    plain->addSubview(overflowing);
    window->addSubview(plain);
    scrollView->setContentOffset(CGPointMake(0, 100));

    // Renders the window into an opaque bitmap at scale 1, so pixels are points, and samples one
    // pixel. Red means strong red and weak green, which rules out the white background.
    const auto redAt = [this](double x, double y) {
        auto context = CGContext::createBitmap(window->bounds().size, 1, CGContext::Opaque::Yes);
        window->layer()->renderInContext(*context);
        const RGBAColor color = context->makeImage()->colorAt(static_cast<size_t>(x), static_cast<size_t>(y));
        return color.red > 0.5 && color.green < 0.5;
    };
    // The row spans y 70...170 in the window, x 10...310, cut at the scroll
    // view's right edge (110) and bottom (220, beyond the row).
    EXPECT_TRUE(redAt(60, 100));
    EXPECT_FALSE(redAt(150, 100)) << "outside the scroll view's right edge";
    // overflowing sits at window x 250...350, y 70...170, while plain covers x 200...300, y
    // 20...120. (280, 140) is below plain, so only clipping can hide it, whereas (280, 100) lies
    // inside both.
    EXPECT_TRUE(redAt(280, 140)) << "a plain view does not clip by default";
    plain->setClipsToBounds(true);
    EXPECT_FALSE(redAt(280, 140));
    EXPECT_TRUE(redAt(280, 100));
    scrollView->setClipsToBounds(false);
    // With clipping off, the row's full width, x 10...310, shows, including x 150.
    EXPECT_TRUE(redAt(150, 100));
}

TEST_F(UIScrollViewTest, AnimatedOffsetsMoveFrameByFrameAndEndOnTheTarget)
{
    // An animated set changes nothing yet; halfway through the duration the offset lies strictly
    // between 0 and 600.
    scrollView->setContentOffset(CGPointMake(0, 600), true);
    EXPECT_EQ(scrollView->contentOffset(), CGPointZero);
    env.advance(UIScrollView::kScrollAnimationDuration / 2);
    const double halfway = scrollView->contentOffset().y;
    EXPECT_GT(halfway, 0);
    EXPECT_LT(halfway, 600);
    // Advancing a full duration more passes the end, so the last frame lands exactly on the
    // target.
    env.advance(UIScrollView::kScrollAnimationDuration);
    EXPECT_EQ(scrollView->contentOffset(), CGPointMake(0, 600));
    // More than five notifications, each further down than the last: every frame posts its own
    // change.
    EXPECT_GT(changes.size(), 5u);
    for (size_t i = 1; i < changes.size(); ++i)
        EXPECT_GT(changes[i].to.y, changes[i - 1].to.y);

    scrollView->setContentOffset(CGPointMake(0, 100), true);
    env.advance(0.1);
    scrollView->setContentOffset(CGPointMake(0, 50));
    env.advance(1);
    EXPECT_EQ(scrollView->contentOffset(), CGPointMake(0, 50)) << "a direct offset ends the animation";
}

TEST_F(UIScrollViewTest, ScrollRectToVisibleMovesAsLittleAsNeededWithinTheContent)
{
    struct Case {
        CGPoint start;
        CGRect rect;
        CGPoint expected;
    };
    // The view is 100 x 200 and the content 300 x 1000, so offsets stay within 0...200 in x and
    // 0...800 in y. A rect below brings its bottom edge to the view's bottom (550 - 200 = 350),
    // and one above brings its top to the top. One as tall as the view or taller scrolls to its
    // top. The rect at 950 would need 950 and is clamped to 800; along x, 290 - 100 = 190.
    const Case cases[] = {
        { CGPointZero, CGRectMake(0, 50, 10, 10), CGPointZero }, // already visible
        { CGPointZero, CGRectMake(0, 500, 1, 50), CGPointMake(0, 350) }, // below: bottom edge
        { CGPointMake(0, 600), CGRectMake(0, 100, 1, 50), CGPointMake(0, 100) }, // above: top edge
        { CGPointZero, CGRectMake(0, 484, 1, 200), CGPointMake(0, 484) }, // one view tall: its top
        { CGPointZero, CGRectMake(0, 700, 1, 400), CGPointMake(0, 700) }, // taller: its top
        { CGPointZero, CGRectMake(0, 950, 1, 200), CGPointMake(0, 800) }, // clamped to the content
        { CGPointMake(0, 300), CGRectMake(0, -50, 1, 10), CGPointZero }, // clamped at 0
        { CGPointZero, CGRectMake(250, 0, 40, 1), CGPointMake(190, 0) }, // along x
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rect);
        scrollView->setContentOffset(c.start);
        scrollView->scrollRectToVisible(c.rect, false);
        EXPECT_EQ(scrollView->contentOffset(), c.expected);
    }

    scrollView->setContentOffset(CGPointZero);
    // Animated, the offset stays put until the animation has run and only then reaches 350.
    scrollView->scrollRectToVisible(CGRectMake(0, 500, 1, 50), true);
    EXPECT_EQ(scrollView->contentOffset(), CGPointZero);
    env.advance(UIScrollView::kScrollAnimationDuration);
    EXPECT_EQ(scrollView->contentOffset(), CGPointMake(0, 350));
}

TEST_F(UIScrollViewTest, UserScrollingStopsWhileScrollingIsDisabled)
{
    // The target 5000 is past the largest offset 800, so the scroll heads for 800 over 0.5 s and
    // is near 400 at half time.
    scrollView->simulateUserScroll(CGPointMake(0, 5000), 0.5);
    env.advance(0.25);
    EXPECT_NEAR(scrollView->contentOffset().y, 400, 1) << "evenly, towards the end of the content";
    scrollView->setScrollEnabled(false);
    const CGPoint stopped = scrollView->contentOffset();
    env.advance(1);
    EXPECT_EQ(scrollView->contentOffset(), stopped);

    // While disabled, a user scroll is ignored, but an animated setContentOffset still moves the
    // view.
    scrollView->simulateUserScroll(CGPointZero, 0.5);
    env.advance(1);
    EXPECT_EQ(scrollView->contentOffset(), stopped);
    scrollView->setContentOffset(CGPointMake(0, 10), true);
    env.advance(1);
    EXPECT_EQ(scrollView->contentOffset(), CGPointMake(0, 10)) << "code still scrolls";

    scrollView->setScrollEnabled(true);
    // 900 is clamped to the largest offset, 800.
    scrollView->simulateUserScroll(CGPointMake(0, 900), 0.2);
    env.advance(1);
    EXPECT_EQ(scrollView->contentOffset(), CGPointMake(0, 800));
}

TEST_F(UIScrollViewTest, TheRefreshControlIsTheBackmostSubviewUntilReplaced)
{
    auto content = UIView::create();
    scrollView->addSubview(content);
    auto first = UIRefreshControl::create();
    scrollView->setRefreshControl(first);
    EXPECT_EQ(scrollView->refreshControl(), first);
    // The refresh control goes to index 0 although content was added first. A replacement takes
    // the same place while the old one leaves its superview, and nullptr removes it.
    EXPECT_EQ(scrollView->subviews(), (std::vector<std::shared_ptr<UIView>> { first, content }));

    auto second = UIRefreshControl::create();
    scrollView->setRefreshControl(second);
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_EQ(scrollView->subviews(), (std::vector<std::shared_ptr<UIView>> { second, content }));

    scrollView->setRefreshControl(nullptr);
    EXPECT_EQ(scrollView->refreshControl(), nullptr);
    EXPECT_EQ(scrollView->subviews(), std::vector<std::shared_ptr<UIView>> { content });
}

TEST(UIViewAssociatedObjects, LiveAsLongAsTheViewUnderTheirOwnKey)
{
    TestEnvironment env;
    // Keys are compared by address: the two statics hold the same value but are distinct objects,
    // so kOtherKey finds nothing.
    static const char kKey = 0;
    static const char kOtherKey = 0;
    auto view = UIView::create();
    auto value = std::make_shared<int>(7);
    std::weak_ptr<int> watch = value;
    view->setAssociatedObject(&kKey, value);
    // Dropping the test's own reference leaves the view's as the only one, so the read below shows
    // the view keeps the value alive.
    value.reset();
    EXPECT_EQ(*std::static_pointer_cast<int>(view->associatedObject(&kKey)), 7);
    EXPECT_EQ(view->associatedObject(&kOtherKey), nullptr);

    view->setAssociatedObject(&kKey, std::make_shared<int>(8));
    EXPECT_TRUE(watch.expired()) << "replacing releases the old value";
    watch = std::static_pointer_cast<int>(view->associatedObject(&kKey));
    view.reset();
    EXPECT_TRUE(watch.expired()) << "released with the view";
}
