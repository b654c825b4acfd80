/*
 * Checks findBy's depth-first search over a four-view tree, including the nativeId line it prints
 * for each view it visits. It also checks Scroller::findInParent handing its search to findBy.
 * Finally it checks scrollToView's offsets in a 300 × 400 scroll view for vertical and horizontal
 * content, immediate and animated, and for a child with no superview.
 */
#include "view-helpers/Scroller.h"

#include "platform/foundation/TestEnvironment.h"
#include "platform/uikit/UIScrollView.h"
#include "view-helpers/FindBy.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A view with the given nativeID and accessibility identifier, either of which may be empty.
std::shared_ptr<UIView> viewWith(const std::string& nativeID, const std::string& identifier = "")
{
    auto view = UIView::create();
    view->setNativeID(nativeID);
    view->setAccessibilityIdentifier(identifier);
    return view;
}

// root
// ├── first
// │   └── (no nativeID; identifier "x")
// └── second (nativeID "x")
class FindByTest : public testing::Test {
protected:
    void SetUp() override
    {
        root = viewWith("root");
        first = viewWith("first");
        unnamed = viewWith("", "x");
        second = viewWith("x");
        root->addSubview(first);
        first->addSubview(unnamed);
        root->addSubview(second);
    }

    // The view found and the lines written on the way.
    std::pair<std::shared_ptr<UIView>, std::string> find(const std::shared_ptr<UIView>& from, const std::string& id)
    {
        // Stdout is captured around this one call only, so only this search's lines are returned.
        testing::internal::CaptureStdout();
        auto found = findBy(from, id);
        return { found, testing::internal::GetCapturedStdout() };
    }

    TestEnvironment env;
    std::shared_ptr<UIView> root, first, unnamed, second;
};

TEST_F(FindByTest, SearchesDepthFirstAndWritesEachVisitedView)
{
    const struct {
        const char* id;
        std::shared_ptr<UIView> expected;
        const char* lines;
    } cases[] = {
        { "root", root, "nativeId root\n" },
        // An earlier subview's subtree comes before a later subview.
        { "x", unnamed, "nativeId root\nnativeId first\nnativeId (null)\n" },
        { "missing", nullptr, "nativeId root\nnativeId first\nnativeId (null)\nnativeId x\n" },
        // A view without a nativeID has none to match.
        { "", nullptr, "nativeId root\nnativeId first\nnativeId (null)\nnativeId x\n" },
    };
    // findBy matches an accessibility identifier as well as a nativeID: "x" stops at unnamed,
    // which has only the identifier, before reaching second. An empty nativeID prints as (null),
    // and a failed search visits all four views.
    for (const auto& c : cases) {
        auto [found, lines] = find(root, c.id);
        EXPECT_EQ(found, c.expected) << c.id;
        EXPECT_EQ(lines, c.lines) << c.id;
    }
}

TEST_F(FindByTest, TheReceiverComesBeforeItsSubviews)
{
    root->setAccessibilityIdentifier("x");
    // With root's own identifier set to "x", root matches before any subview, and the search
    // prints a single line.
    EXPECT_EQ(find(root, "x"), std::make_pair(root, std::string("nativeId root\n")));
    // Starting from first, the search covers only first's subtree, so second is never reached.
    EXPECT_EQ(Scroller::findInParent(first, "x"), unnamed);
    EXPECT_EQ(Scroller::findInParent(nullptr, "x"), nullptr);
}

// One scrollToView call: the content size, the child's frame in the container, and the starting
// and expected offsets.
struct ScrollCase {
    const char* name;
    CGSize contentSize;
    CGRect childFrame;
    ScrollToEnd scrollToEnd;
    CGPoint startOffset;
    CGPoint expectedOffset;
};

// A scroll view 300 × 400 points with its content in a container 50 points
// down, so the child's frame is converted into the scroll view's content.
class ScrollerTest : public testing::Test {
protected:
    void SetUp() override
    {
        scrollView = UIScrollView::create(CGRectMake(0, 0, 300, 400));
        // The container is 50 points down, so a child's y in the content is 50 more than in its
        // own frame.
        container = UIView::create(CGRectMake(0, 50, 3000, 3000));
        child = UIView::create();
        scrollView->addSubview(container);
        container->addSubview(child);
    }

    TestEnvironment env;
    std::shared_ptr<UIScrollView> scrollView;
    std::shared_ptr<UIView> container;
    std::shared_ptr<UIView> child;
};

TEST_F(ScrollerTest, KeepsOffsetPointsBeforeTheChildsNearOrFarEdge)
{
    // A child at y 1000, plus the container's 50 and less offset 16, gives 1034, and the far edge
    // adds 100 for 1134. Content 1200 tall in a 400-point frame stops at 800. Content 2000 wide is
    // horizontal: x 800 less 16 gives 784, and adding 100 gives 884. The start offset does not
    // change the result.
    const ScrollCase cases[] = {
        // Content exactly as wide as the frame: vertical.
        { "down to the top edge", { 300, 3000 }, { 0, 1000, 300, 100 }, ScrollToEnd::No, { 0, 0 }, { 0, 1034 } },
        { "down to the bottom edge", { 300, 3000 }, { 0, 1000, 300, 100 }, ScrollToEnd::Yes, { 0, 0 }, { 0, 1134 } },
        { "up to the top edge", { 300, 3000 }, { 0, 1000, 300, 100 }, ScrollToEnd::No, { 0, 2000 }, { 0, 1034 } },
        { "no further than the content", { 300, 1200 }, { 0, 1000, 300, 100 }, ScrollToEnd::No, { 0, 0 }, { 0, 800 } },
        { "right to the left edge", { 2000, 400 }, { 800, 0, 100, 300 }, ScrollToEnd::No, { 0, 0 }, { 784, 0 } },
        { "right to the right edge", { 2000, 400 }, { 800, 0, 100, 300 }, ScrollToEnd::Yes, { 0, 0 }, { 884, 0 } },
        { "left to the left edge", { 2000, 400 }, { 800, 0, 100, 300 }, ScrollToEnd::No, { 1500, 0 }, { 784, 0 } },
    };
    for (const auto& c : cases) {
        scrollView->setContentSize(c.contentSize);
        scrollView->setContentOffset(c.startOffset);
        child->setFrame(c.childFrame);
        Scroller::scrollToView(scrollView, child, 16, c.scrollToEnd, ScrollAnimation::Immediate);
        EXPECT_EQ(scrollView->contentOffset(), c.expectedOffset) << c.name;
    }
}

TEST_F(ScrollerTest, AnimatedScrollEndsOnTheTarget)
{
    scrollView->setContentSize(CGSizeMake(300, 3000));
    child->setFrame(CGRectMake(0, 1000, 300, 100));
    Scroller::scrollToView(scrollView, child, 16, ScrollToEnd::No, ScrollAnimation::Animated);
    // An animated scroll leaves the offset unchanged until the clock moves by the animation's
    // duration.
    EXPECT_EQ(scrollView->contentOffset(), CGPointMake(0, 0));
    env.advance(UIScrollView::kScrollAnimationDuration);
    EXPECT_EQ(scrollView->contentOffset(), CGPointMake(0, 1034));
}

TEST_F(ScrollerTest, AChildWithoutSuperviewScrollsNothing)
{
    scrollView->setContentSize(CGSizeMake(300, 3000));
    child->removeFromSuperview();
    child->setFrame(CGRectMake(0, 1000, 300, 100));
    // A child removed from its container and a null child both leave the offset at zero.
    Scroller::scrollToView(scrollView, child, 16, ScrollToEnd::No, ScrollAnimation::Immediate);
    Scroller::scrollToView(scrollView, nullptr, 16, ScrollToEnd::No, ScrollAnimation::Immediate);
    EXPECT_EQ(scrollView->contentOffset(), CGPointMake(0, 0));
}

} // namespace
