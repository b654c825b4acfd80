/*
 * Tests how layout constraints are filed, resolved and released, and how they relate to
 * autoresizing masks. Activating a constraint files it under the common ancestor of its views, and
 * frames are then set only by the layout pass run on a later main-queue turn. On each axis, the
 * two latest active constraints decide position and size. A constraint ends when it is
 * deactivated, when its views leave the holder's tree or when a view is destroyed; non-finite
 * constants are refused. `LoggingView` appends its `layoutSubviews` calls to a shared `Log` so
 * tests can check order and size within a pass. `pinEdges` and `constrainedSubview` build the
 * common setups, and `LayoutController` shows where controller callbacks fall around that pass.
 */
#include "platform/uikit/NSLayoutConstraint.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/TestEnvironment.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;
using List = NSLayoutConstraint::List;

// Prints a rect as four plain numbers, so a failing comparison shows both frames readably. For
// example, (10, 20, 80, 175) prints as "10 20 80 175".
std::string describe(CGRect rect)
{
    std::ostringstream out;
    out << rect.origin.x << ' ' << rect.origin.y << ' ' << rect.size.width << ' ' << rect.size.height;
    return out.str();
}

// Logs "<name> layoutSubviews <its bounds' size>" and, optionally, the frame
// one of its subviews has at that moment.
class LoggingView : public UIView {
public:
    // The log is held by reference, so it must outlive the view. The frame defaults to zero, so a
    // view under constraints stays empty until a layout pass resolves it.
    static std::shared_ptr<LoggingView> create(std::string name, Log& log, CGRect frame = CGRectZero)
    {
        return adopt(new LoggingView(std::move(name), log, frame));
    }

    void layoutSubviews() override
    {
        // Records the bounds at the moment of the call, which shows whether constraints were
        // already resolved when subviews were laid out.
        const CGSize size = bounds().size;
        std::ostringstream out;
        out << m_name << " layoutSubviews " << size.width << 'x' << size.height;
        m_log.push_back(out.str());
    }

private:
    LoggingView(std::string name, Log& log, CGRect frame)
        : UIView(frame)
        , m_name(std::move(name))
        , m_log(log)
    {
    }

    std::string m_name;
    Log& m_log;
};

// The trailing and bottom edges take `-inset` because the constant is added to the superview's
// edge. For example, inset 10 in a 100-wide superview gives leading 10 and trailing 90, so the
// width is 80. The constraints are returned without being activated.
List pinEdges(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& to, double inset = 0)
{
    return {
        view->leadingAnchor().constraintEqualToAnchor(to->leadingAnchor(), inset),
        view->trailingAnchor().constraintEqualToAnchor(to->trailingAnchor(), -inset),
        view->topAnchor().constraintEqualToAnchor(to->topAnchor(), inset),
        view->bottomAnchor().constraintEqualToAnchor(to->bottomAnchor(), -inset),
    };
}

// Autoresizing translation is turned off before the view is added, so any constraints activated
// later are what set its frame.
std::shared_ptr<UIView> constrainedSubview(const std::shared_ptr<UIView>& superview, CGRect frame = CGRectZero)
{
    auto view = UIView::create(frame);
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    superview->addSubview(view);
    return view;
}

class NSLayoutConstraintTest : public ::testing::Test {
protected:
    TestEnvironment env;
    Log log;
};

TEST_F(NSLayoutConstraintTest, PinnedEdgesFollowTheSuperviewWithinOneTurn)
{
    auto superview = UIView::create(CGRectMake(0, 0, 100, 200));
    auto view = LoggingView::create("view", log);
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    superview->addSubview(view);
    // In a 100 x 200 superview, insets of 10, 10, 20 and 5 resolve to (10, 20, 80, 175): width 100
    // - 20 and height 200 - 25.
    NSLayoutConstraint::activateConstraints({
        view->leadingAnchor().constraintEqualToAnchor(superview->leadingAnchor(), 10),
        view->trailingAnchor().constraintEqualToAnchor(superview->trailingAnchor(), -10),
        view->topAnchor().constraintEqualToAnchor(superview->topAnchor(), 20),
        view->bottomAnchor().constraintEqualToAnchor(superview->bottomAnchor(), -5),
    });
    // Both views lie under the superview, which is their common ancestor, so it holds all four
    // constraints and the view holds none.
    EXPECT_EQ(superview->constraints().size(), 4u) << "held by the common ancestor";
    EXPECT_EQ(view->constraints().size(), 0u);
    EXPECT_EQ(view->frame(), CGRectZero) << "resolution waits for the layout pass";
    env.runUntilIdle();
    EXPECT_EQ(view->frame(), CGRectMake(10, 20, 80, 175));

    log.clear();
    // A size change schedules exactly one main-queue turn. That turn both resolves the frame to
    // (300 - 20) x (400 - 25) and calls `layoutSubviews` at the new size.
    superview->setFrame(CGRectMake(0, 0, 300, 400));
    EXPECT_EQ(dispatch::runMainQueueTurn(), 1u);
    EXPECT_EQ(view->frame(), CGRectMake(10, 20, 280, 375));
    EXPECT_EQ(log, (Log { "view layoutSubviews 280x375" })) << "the view lays out at its new size in the same pass";

    log.clear();
    // Moving the superview keeps its size, so no constraint gives a new result and no layout runs.
    superview->setCenter({ 500, 500 });
    env.runUntilIdle();
    EXPECT_EQ(log, Log {}) << "moving the superview changes nothing inside it";
}

TEST_F(NSLayoutConstraintTest, NestedChainOfPinnedViewsSettlesInOnePass)
{
    // A plain view, a controller's view, a hosting view and its content, as
    // hosted content sits in a native view.
    auto root = LoggingView::create("root", log, CGRectMake(0, 0, 50, 50));
    // Each view is pinned 1 point inside the previous one, so sizes shrink by 2 per level: 50, 48,
    // 46, 44. Each origin is (1, 1) in its parent.
    std::vector<std::shared_ptr<UIView>> chain { root };
    for (const char* name : { "controller", "hosting", "content" }) {
        auto view = LoggingView::create(name, log);
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        chain.back()->addSubview(view);
        NSLayoutConstraint::activateConstraints(pinEdges(view, chain.back(), 1));
        chain.push_back(view);
    }
    env.runUntilIdle();
    EXPECT_EQ(chain[3]->frame(), CGRectMake(1, 1, 44, 44));

    log.clear();
    // Growing the root to 390 x 844 must settle all three levels in one turn, at 388 x 842, 386 x
    // 840 and 384 x 838, with each parent logged before its child.
    root->setFrame(CGRectMake(0, 0, 390, 844));
    EXPECT_EQ(dispatch::runMainQueueTurn(), 1u);
    EXPECT_EQ(chain[1]->frame(), CGRectMake(1, 1, 388, 842));
    EXPECT_EQ(chain[2]->frame(), CGRectMake(1, 1, 386, 840));
    EXPECT_EQ(chain[3]->frame(), CGRectMake(1, 1, 384, 838));
    EXPECT_EQ(log, (Log { "root layoutSubviews 390x844", "controller layoutSubviews 388x842", "hosting layoutSubviews 386x840",
                       "content layoutSubviews 384x838" }));
    // A further run adds no log lines, so no level was left to resolve on a later pass.
    env.runUntilIdle();
    EXPECT_EQ(log.size(), 4u) << "nothing is left for another pass";
}

TEST_F(NSLayoutConstraintTest, EachAxisIsFixedByItsTwoLatestAnchors)
{
    // Each case returns the constraints to activate for a view, its superview and a sibling at
    // (20, 60, 40, 10). An axis with no constraint keeps the starting frame's values, which is why
    // y = 2 and height = 4 recur.
    struct Case {
        const char* name;
        std::function<List(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& superview, const std::shared_ptr<UIView>& sibling)>
            constraints;
        CGRect expected; // the view starts at (1 2; 3 4), in a 200 x 100 superview
    };
    // Further expected results: equal height with a constant of 1 gives 10 + 1 = 11. Top alone at
    // 7 keeps the size. Of two widths, 50 then 70, the later one wins. "superview.leading =
    // view.leading - 8" is solved for the view, putting it at x = 8.
    const Case cases[] = {
        { "leading and width",
            [](auto view, auto superview, auto) {
                // Leading sits 5 points in, and the width is the superview's 200 - 50 = 150.
                return List { view->leadingAnchor().constraintEqualToAnchor(superview->leadingAnchor(), 5),
                    view->widthAnchor().constraintEqualToAnchor(superview->widthAnchor(), -50) };
            },
            CGRectMake(5, 2, 150, 4) },
        { "trailing and width",
            [](auto view, auto superview, auto) {
                // The trailing edge is at 200 and the width is 30, so x = 200 - 30 = 170.
                return List { view->trailingAnchor().constraintEqualToAnchor(superview->trailingAnchor()), view->widthAnchor().constraintEqualToConstant(30) };
            },
            CGRectMake(170, 2, 30, 4) },
        { "constant width and height keep the origin",
            [](auto view, auto, auto) {
                // Sizes alone leave the origin at (1, 2).
                return List { view->widthAnchor().constraintEqualToConstant(30), view->heightAnchor().constraintEqualToConstant(40) };
            },
            CGRectMake(1, 2, 30, 40) },
        { "height equal to another view's",
            [](auto view, auto, auto sibling) { return List { view->heightAnchor().constraintEqualToAnchor(sibling->heightAnchor(), 1) }; },
            CGRectMake(1, 2, 3, 11) },
        { "top alone keeps the size",
            [](auto view, auto superview, auto) { return List { view->topAnchor().constraintEqualToAnchor(superview->topAnchor(), 7) }; },
            CGRectMake(1, 7, 3, 4) },
        { "centred with a size",
            [](auto view, auto superview, auto) {
                // Centred in 200 x 100 with size 20 x 10, the view sits at x = (200 - 20) / 2 = 90
                // and y = (100 - 10) / 2 = 45.
                return List { view->centerXAnchor().constraintEqualToAnchor(superview->centerXAnchor()),
                    view->centerYAnchor().constraintEqualToAnchor(superview->centerYAnchor()), view->widthAnchor().constraintEqualToConstant(20),
                    view->heightAnchor().constraintEqualToConstant(10) };
            },
            CGRectMake(90, 45, 20, 10) },
        { "next to a sibling",
            [](auto view, auto, auto sibling) {
                // The leading edge sits 10 after the sibling's right edge at 20 + 40, giving x =
                // 70. The bottom matches the sibling's 60 + 10 = 70, so y = 70 - 4 = 66.
                return List { view->leadingAnchor().constraintEqualToAnchor(sibling->trailingAnchor(), 10),
                    view->bottomAnchor().constraintEqualToAnchor(sibling->bottomAnchor()) };
            },
            CGRectMake(70, 66, 3, 4) },
        { "agreeing duplicates",
            [](auto view, auto superview, auto) {
                // Two identical constraints give the same result as one, x = 4.
                return List { view->leadingAnchor().constraintEqualToAnchor(superview->leadingAnchor(), 4),
                    view->leadingAnchor().constraintEqualToAnchor(superview->leadingAnchor(), 4) };
            },
            CGRectMake(4, 2, 3, 4) },
        { "the later of two conflicting widths",
            [](auto view, auto, auto) { return List { view->widthAnchor().constraintEqualToConstant(50), view->widthAnchor().constraintEqualToConstant(70) }; },
            CGRectMake(1, 2, 70, 4) },
        { "leading, trailing and width: the later two",
            [](auto view, auto superview, auto) {
                // The width of 10 is the oldest of the three, so leading 0 and trailing 200 decide
                // the frame and the width becomes 200.
                return List { view->widthAnchor().constraintEqualToConstant(10), view->leadingAnchor().constraintEqualToAnchor(superview->leadingAnchor()),
                    view->trailingAnchor().constraintEqualToAnchor(superview->trailingAnchor()) };
            },
            CGRectMake(0, 2, 200, 4) },
        { "the superview written first",
            [](auto view, auto superview, auto) { return List { superview->leadingAnchor().constraintEqualToAnchor(view->leadingAnchor(), -8) }; },
            CGRectMake(8, 2, 3, 4) },
        { "edges that cross give no size, at the later one",
            [](auto view, auto superview, auto) {
                // Leading at 150 and trailing at 100 would give a negative width. The size is held
                // at 0 and the view is placed at the later edge, x = 100.
                return List { view->leadingAnchor().constraintEqualToAnchor(superview->leadingAnchor(), 150),
                    view->trailingAnchor().constraintEqualToAnchor(superview->leadingAnchor(), 100) };
            },
            CGRectMake(100, 2, 0, 4) },
    };
    // Every case builds fresh views so that no constraint carries over between cases. The sibling
    // keeps autoresizing translation, so its frame stays fixed.
    for (const auto& [name, constraints, expected] : cases) {
        SCOPED_TRACE(name);
        auto superview = UIView::create(CGRectMake(0, 0, 200, 100));
        auto sibling = UIView::create(CGRectMake(20, 60, 40, 10));
        superview->addSubview(sibling);
        auto view = constrainedSubview(superview, CGRectMake(1, 2, 3, 4));
        NSLayoutConstraint::activateConstraints(constraints(view, superview, sibling));
        env.runUntilIdle();
        EXPECT_EQ(describe(view->frame()), describe(expected));
    }
}

TEST_F(NSLayoutConstraintTest, FollowsSiblingsAndFartherAncestorsInTheSamePass)
{
    auto root = UIView::create(CGRectMake(0, 0, 100, 100));
    auto right = constrainedSubview(root);
    auto left = constrainedSubview(root);
    auto box = UIView::create(CGRectMake(10, 10, 20, 20)); // a fixed frame
    root->addSubview(box);
    auto inner = constrainedSubview(box);
    // The right view comes first among the subviews but follows the left one.
    NSLayoutConstraint::activateConstraints({
        right->leadingAnchor().constraintEqualToAnchor(left->trailingAnchor()),
        right->trailingAnchor().constraintEqualToAnchor(root->trailingAnchor()),
        left->leadingAnchor().constraintEqualToAnchor(root->leadingAnchor()),
        left->widthAnchor().constraintEqualToAnchor(root->widthAnchor(), -60),
        inner->trailingAnchor().constraintEqualToAnchor(root->trailingAnchor()),
        inner->leadingAnchor().constraintEqualToAnchor(box->leadingAnchor()),
    });
    // Four constraints relate siblings or the root itself. The inner view's trailing edge also
    // meets the root, whose subtree holds both views. Only inner-to-box has the box as its common
    // ancestor.
    EXPECT_EQ(root->constraints().size(), 5u);
    EXPECT_EQ(box->constraints().size(), 1u);
    env.runUntilIdle();
    // The left view is 100 - 60 = 40 wide from 0, and the right view runs from 40 to 100. Heights
    // stay 0 because no vertical constraint exists. The inner view's trailing edge at root x = 100
    // is 90 in the coordinates of the box, which sits at x = 10.
    EXPECT_EQ(describe(left->frame()), describe(CGRectMake(0, 0, 40, 0)));
    EXPECT_EQ(describe(right->frame()), describe(CGRectMake(40, 0, 60, 0)));
    EXPECT_EQ(describe(inner->frame()), describe(CGRectMake(0, 0, 90, 0))) << "in the box's coordinates";

    // At width 200 the widths become 140 and 60, and the inner view is 200 - 10 = 190 wide. All of
    // this happens in one turn, even though the right view comes before the left view in subview
    // order.
    root->setFrame(CGRectMake(0, 0, 200, 100));
    EXPECT_EQ(dispatch::runMainQueueTurn(), 1u);
    EXPECT_EQ(describe(left->frame()), describe(CGRectMake(0, 0, 140, 0)));
    EXPECT_EQ(describe(right->frame()), describe(CGRectMake(140, 0, 60, 0)));
    EXPECT_EQ(describe(inner->frame()), describe(CGRectMake(0, 0, 190, 0)));
}

TEST_F(NSLayoutConstraintTest, ChangesResolveOnTheNextPassAndDeactivatedConstraintsLetGo)
{
    auto superview = UIView::create(CGRectMake(0, 0, 100, 100));
    auto view = constrainedSubview(superview);
    const auto edges = pinEdges(view, superview);
    auto width = view->widthAnchor().constraintEqualToConstant(30);
    NSLayoutConstraint::activateConstraints(edges);
    width->setActive(true);
    env.runUntilIdle();
    // `width` was activated after the edges, so on the horizontal axis the width and the trailing
    // edge are the two latest constraints: x = 100 - 30 = 70.
    EXPECT_EQ(describe(view->frame()), describe(CGRectMake(70, 0, 30, 100))) << "the width and the trailing edge are the latest";

    // Changing the constant of an active constraint applies on the next pass. Trailing at 100 - 20
    // = 80 gives x = 80 - 30 = 50.
    edges[1]->setConstant(-20);
    EXPECT_EQ(edges[1]->constant(), -20);
    env.runUntilIdle();
    EXPECT_EQ(describe(view->frame()), describe(CGRectMake(50, 0, 30, 100)));

    // Without the width, leading and trailing are the latest constraints again, giving a span from
    // 0 to 80.
    width->setActive(false);
    EXPECT_FALSE(width->isActive());
    env.runUntilIdle();
    EXPECT_EQ(describe(view->frame()), describe(CGRectMake(0, 0, 80, 100))) << "the edges take over again";

    NSLayoutConstraint::deactivateConstraints(edges);
    EXPECT_EQ(superview->constraints().size(), 0u);
    superview->setFrame(CGRectMake(0, 0, 300, 300));
    env.runUntilIdle();
    EXPECT_EQ(describe(view->frame()), describe(CGRectMake(0, 0, 80, 100))) << "deactivated: the view stays where it was";

    // A constant set while the constraint is inactive is kept. On reactivation, leading 15 and
    // trailing 300 - 20 give width 265, and the height follows the 300-point superview.
    edges[0]->setConstant(15);
    NSLayoutConstraint::activateConstraints(edges);
    env.runUntilIdle();
    EXPECT_EQ(describe(view->frame()), describe(CGRectMake(15, 0, 265, 300)));
}

TEST_F(NSLayoutConstraintTest, TheAutoresizingSwitchDecidesWhetherConstraintsApply)
{
    auto superview = UIView::create(CGRectMake(0, 0, 100, 100));
    auto view = UIView::create(CGRectMake(1, 2, 3, 4));
    superview->addSubview(view);
    EXPECT_TRUE(view->translatesAutoresizingMaskIntoConstraints());
    NSLayoutConstraint::activateConstraints(pinEdges(view, superview));
    env.runUntilIdle();
    // While translation is on, the active edge constraints have no effect on the frame.
    EXPECT_EQ(view->frame(), CGRectMake(1, 2, 3, 4)) << "the view keeps the frame it was given";

    // Switching translation off brings the existing constraints into force on the next pass, with
    // no new activation needed.
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    env.runUntilIdle();
    EXPECT_EQ(view->frame(), CGRectMake(0, 0, 100, 100));

    view->setTranslatesAutoresizingMaskIntoConstraints(true);
    // Once translation is back on, the frame set by hand holds even after the superview shrinks.
    view->setFrame(CGRectMake(5, 5, 5, 5));
    superview->setFrame(CGRectMake(0, 0, 50, 50));
    env.runUntilIdle();
    EXPECT_EQ(view->frame(), CGRectMake(5, 5, 5, 5));
}

TEST_F(NSLayoutConstraintTest, ConstraintsEndWhenTheirViewsLeaveTheTreeOrGo)
{
    auto superview = UIView::create(CGRectMake(0, 0, 100, 100));
    auto other = UIView::create();
    auto view = constrainedSubview(superview);
    auto width = view->widthAnchor().constraintEqualToConstant(10);
    auto leading = view->leadingAnchor().constraintEqualToAnchor(superview->leadingAnchor());
    NSLayoutConstraint::activateConstraints({ width, leading });
    // The width involves only the view, so the view itself holds it. The leading constraint is
    // held by the superview.
    EXPECT_EQ(view->constraints(), List { width });

    // Moving the view under another superview takes it out of the holder's tree. That ends the
    // leading constraint and empties the old holder's list.
    other->addSubview(view);
    EXPECT_FALSE(leading->isActive()) << "the view left the holder's tree";
    EXPECT_TRUE(width->isActive()) << "held by the view itself, which went along";
    EXPECT_EQ(superview->constraints().size(), 0u);

    // Once the view is removed and the last reference is dropped, the view is destroyed.
    std::weak_ptr<UIView> weakView = view;
    view->removeFromSuperview();
    view.reset();
    EXPECT_TRUE(weakView.expired());
    EXPECT_FALSE(width->isActive()) << "its holder is gone";
    EXPECT_EQ(width->firstItem(), nullptr);
    // On a constraint whose view is gone, these calls are expected to return without reactivating
    // anything.
    width->setConstant(20);
    width->setActive(true);
    width->setActive(false);
    leading->setActive(true);
    EXPECT_FALSE(width->isActive());
    EXPECT_FALSE(leading->isActive());

    // The holder released with the whole tree while the constraint lives on.
    auto parent = UIView::create();
    auto child = constrainedSubview(parent);
    auto pinned = child->topAnchor().constraintEqualToAnchor(parent->topAnchor());
    pinned->setActive(true);
    // Dropping `parent` destroys the holder while `child` is still alive. The constraint ends, and
    // it can't be reactivated with one of its views gone.
    parent.reset();
    EXPECT_FALSE(pinned->isActive());
    pinned->setActive(true);
    EXPECT_FALSE(pinned->isActive()) << "its other view is gone";
    child.reset();
    // Runs any pending work after both views are destroyed, to show it still completes.
    env.runUntilIdle();
}

TEST(NSLayoutConstraintDeathTest, ActivatingBetweenViewsWithoutACommonAncestorIsFatal)
{
    // The threadsafe style re-executes the test binary for the death statement, which gtest
    // advises when other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // After `removeFromSuperview`, the two views share no ancestor, so activating the constraint
    // again must abort with this message.
    EXPECT_DEATH({
        TestEnvironment env;
        auto superview = UIView::create();
        auto view = constrainedSubview(superview);
        auto leading = view->leadingAnchor().constraintEqualToAnchor(superview->leadingAnchor());
        leading->setActive(true);
        view->removeFromSuperview();
        leading->setActive(true);
    }, "have no common ancestor");
}

TEST_F(NSLayoutConstraintTest, NonFiniteConstantsAreRefused)
{
    auto superview = UIView::create(CGRectMake(0, 0, 100, 100));
    auto view = constrainedSubview(superview);
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // A NaN or infinite constant makes the factory return null instead of a constraint.
    EXPECT_EQ(view->leadingAnchor().constraintEqualToAnchor(superview->leadingAnchor(), kNaN), nullptr);
    EXPECT_EQ(view->widthAnchor().constraintEqualToConstant(kInfinity), nullptr);
    EXPECT_EQ(view->heightAnchor().constraintEqualToAnchor(superview->heightAnchor(), -kInfinity), nullptr);

    auto width = view->widthAnchor().constraintEqualToConstant(40);
    // A null entry in the list is skipped, and the width is still activated.
    NSLayoutConstraint::activateConstraints({ nullptr, width });
    // Each non-finite constant is ignored, so the constant stays 40.
    for (double bad : { kNaN, kInfinity, -kInfinity })
        width->setConstant(bad);
    EXPECT_EQ(width->constant(), 40);
    env.runUntilIdle();
    EXPECT_EQ(view->frame().size.width, 40);

    // A finite constant whose sum is not finite leaves the frame as it was.
    constexpr double kLargest = std::numeric_limits<double>::max();
    // Leading = trailing + the largest double overflows to infinity. Layout then leaves the frame
    // as the last pass set it: width 40 and height 0, because nothing vertical is constrained.
    superview->setFrame(CGRectMake(0, 0, kLargest, 100));
    view->leadingAnchor().constraintEqualToAnchor(superview->trailingAnchor(), kLargest)->setActive(true);
    env.runUntilIdle();
    EXPECT_EQ(describe(view->frame()), describe(CGRectMake(0, 0, 40, 0)));
}

TEST_F(NSLayoutConstraintTest, AutoresizingMasksShareTheSuperviewsChange)
{
    struct Case {
        const char* name;
        UIViewAutoresizing mask;
        // The superview grows by 60 in width and 100 in height. Each flexible part takes a share
        // of that growth, split in proportion to the current sizes. Width and right margin are 30
        // and 60 out of 90, so the width gets 20 of the 60 and becomes 50. Top and bottom margins
        // are 20 and 20, so y gets half of 100 and becomes 70.
        CGRect expected; // (10 20; 30 60) in 100 x 100, grown to 160 x 200
    };
    using enum UIViewAutoresizing;
    const Case cases[] = {
        { "none", None, CGRectMake(10, 20, 30, 60) },
        { "flexible width", FlexibleWidth, CGRectMake(10, 20, 90, 60) },
        { "flexible height", FlexibleHeight, CGRectMake(10, 20, 30, 160) },
        { "flexible width and height", FlexibleWidth | FlexibleHeight, CGRectMake(10, 20, 90, 160) },
        { "flexible left margin", FlexibleLeftMargin, CGRectMake(70, 20, 30, 60) },
        { "flexible top and bottom margins", FlexibleTopMargin | FlexibleBottomMargin, CGRectMake(10, 70, 30, 60) },
        { "flexible width and right margin", FlexibleWidth | FlexibleRightMargin, CGRectMake(10, 20, 50, 60) },
    };
    for (const auto& [name, mask, expected] : cases) {
        SCOPED_TRACE(name);
        auto superview = UIView::create(CGRectMake(0, 0, 100, 100));
        auto view = UIView::create(CGRectMake(10, 20, 30, 60));
        auto constrained = constrainedSubview(superview, CGRectMake(10, 20, 30, 60));
        view->setAutoresizingMask(mask);
        constrained->setAutoresizingMask(mask);
        superview->addSubview(view);
        // The mask is applied inside `setFrame` itself, without a layout pass.
        superview->setFrame(CGRectMake(0, 0, 160, 200));
        EXPECT_EQ(describe(view->frame()), describe(expected)) << "at once, as the size changes";
        // Shrinking the bounds back gives the original frame, so the proportional shares reverse
        // exactly.
        superview->setBounds(CGRectMake(0, 0, 100, 100));
        EXPECT_EQ(describe(view->frame()), describe(CGRectMake(10, 20, 30, 60))) << "and back";
        // `constrained` has the same mask but translation off and no constraints, so the
        // superview's size changes leave it unmoved.
        EXPECT_EQ(constrained->frame(), CGRectMake(10, 20, 30, 60)) << "a view under constraints ignores its mask";
    }
}

// Logs its layout callbacks and what its view's subview looks like in them.
class LayoutController : public UIViewController {
public:
    static std::shared_ptr<LayoutController> create(Log& log) { return adopt(new LayoutController(log)); }

    // The controller's view is a 100 x 100 `LoggingView` named "view".
    void loadView() override { setView(LoggingView::create("view", m_log, CGRectMake(0, 0, 100, 100))); }
    void viewWillLayoutSubviews() override
    {
        m_log.push_back("viewWillLayoutSubviews");
        // `updateViewConstraints` is called from here, so it runs in every layout pass before the
        // view's own `layoutSubviews`.
        updateViewConstraints();
    }
    void viewDidLayoutSubviews() override { m_log.push_back("viewDidLayoutSubviews " + describe(m_content->frame())); }
    void updateViewConstraints() override
    {
        m_log.push_back("updateViewConstraints");
        // The leading inset becomes a tenth of the view's width: 10 at a width of 100, and 30 at a
        // width of 300.
        if (m_inset)
            m_inset->setConstant(view()->bounds().size.width / 10);
    }

    void addContent()
    {
        m_content = constrainedSubview(view());
        auto constraints = pinEdges(m_content, view());
        // `pinEdges` returns the leading constraint first, and that is the one whose constant
        // `updateViewConstraints` adjusts.
        m_inset = constraints[0];
        NSLayoutConstraint::activateConstraints(constraints);
    }

private:
    explicit LayoutController(Log& log)
        : m_log(log)
    {
    }

    Log& m_log;
    std::shared_ptr<UIView> m_content;
    std::shared_ptr<NSLayoutConstraint> m_inset;
};

TEST_F(NSLayoutConstraintTest, ControllersHearOfTheirViewsLayoutAroundIt)
{
    auto controller = LayoutController::create(log);
    controller->addContent();
    env.runUntilIdle();
    // The expected order is the controller's will-callback, the constraint update, the view's
    // `layoutSubviews`, then the did-callback. By that point the content already sits at the
    // 10-point inset: (10, 0, 90, 100).
    EXPECT_EQ(log, (Log { "viewWillLayoutSubviews", "updateViewConstraints", "view layoutSubviews 100x100", "viewDidLayoutSubviews 10 0 90 100" }));

    log.clear();
    // At 300 x 50 the inset becomes 30 during `viewWillLayoutSubviews`. The same pass resolves the
    // content to (30, 0, 270, 50).
    controller->view()->setFrame(CGRectMake(0, 0, 300, 50));
    env.runUntilIdle();
    EXPECT_EQ(log, (Log { "viewWillLayoutSubviews", "updateViewConstraints", "view layoutSubviews 300x50", "viewDidLayoutSubviews 30 0 270 50" }))
        << "a constant changed before layout applies in the same pass, without another";
}

} // namespace
