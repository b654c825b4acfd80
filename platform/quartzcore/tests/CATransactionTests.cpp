/*
 * Checks when CATransaction runs the completion block set between begin and commit, using a
 * TestEnvironment whose clock the tests move forward frame by frame. The tests add opacity
 * animations made by fade inside a transaction, advance time, and then count or time-stamp the
 * completions. framesScheduled then shows whether dispatch still holds a deadline once everything
 * has completed. The duration test instead reads CATransaction's animation duration and a
 * presentation opacity.
 */
#include "platform/quartzcore/CATransaction.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/TestEnvironment.h"
#include "platform/quartzcore/CALayer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A zero duration defers to the transaction's duration, which the duration test below relies on.
std::shared_ptr<CABasicAnimation> fade(double duration)
{
    auto animation = CABasicAnimation::create("opacity");
    animation->setFromValue(0.0);
    animation->setToValue(1.0);
    animation->setDuration(duration);
    return animation;
}

// The deadline that is found is thrown away; only whether one exists matters.
bool framesScheduled()
{
    TimePoint deadline;
    return dispatch::nextDeadline(deadline);
}

} // namespace

TEST(CATransaction, CompletesOnceWhenEveryAnimationInsideHasEnded)
{
    TestEnvironment env;
    auto layer = CALayer::create();
    auto other = CALayer::create();
    std::vector<double> completions;
    CATransaction::begin();
    CATransaction::setCompletionBlock([&] { completions.push_back(env.now()); });
    layer->addAnimation(fade(0.5));
    other->addAnimation(fade(1.0));
    CATransaction::commit();

    env.advance(0.75);
    EXPECT_TRUE(completions.empty());
    env.advance(1.0);
    // The animations end at 0.5 and 1.0 s. The clock has passed 1.75 s, yet the one entry reads
    // 1.0.
    EXPECT_EQ(completions, std::vector<double> { 1.0 }) << "on the frame the last animation ends";
    EXPECT_FALSE(framesScheduled());
}

// Each way an animation can end without finishing still completes the
// transaction exactly once, on the next frame.
TEST(CATransaction, CompletesOnceHoweverItsAnimationsGo)
{
    struct Case {
        std::string name;
        std::function<void(std::shared_ptr<CALayer>&)> end;
    };
    // In "replaced", the 10-second animation takes the key "fade" outside the transaction. In
    // "layer left the tree", the root's first sublayer is the layer itself. "layer released"
    // clears the test's own pointer through the reference.
    const std::vector<Case> cases = {
        { "removed by key", [](auto& layer) { layer->removeAnimationForKey("fade"); } },
        { "all removed", [](auto& layer) { layer->removeAllAnimations(); } },
        { "replaced", [](auto& layer) { layer->addAnimation(fade(10), "fade"); } },
        { "layer left the tree", [](auto& layer) { layer->superlayer()->sublayers().front()->removeFromSuperlayer(); } },
        { "layer released", [](auto& layer) { layer->removeFromSuperlayer(); layer.reset(); } },
    };
    for (const auto& c : cases) {
        TestEnvironment env;
        auto root = CALayer::create();
        auto layer = CALayer::create();
        root->addSublayer(layer);
        int completions = 0;
        CATransaction::begin();
        CATransaction::setCompletionBlock([&] { ++completions; });
        layer->addAnimation(fade(5), "fade");
        CATransaction::commit();
        env.advance(0.5);
        EXPECT_EQ(completions, 0) << c.name;
        c.end(layer);
        env.advance(1.0 / 60);
        EXPECT_EQ(completions, 1) << c.name;
        // The clock has passed both the original end at 5 s and the replacement's end at 10.5 s,
        // so a second completion from either would show here.
        env.advance(10);
        EXPECT_EQ(completions, 1) << c.name;
    }
}

TEST(CATransaction, WithoutAnimationsCompletesOnTheNextFrameNotInsideCommit)
{
    TestEnvironment env;
    int completions = 0;
    CATransaction::begin();
    CATransaction::setCompletionBlock([&] { ++completions; });
    CATransaction::commit();
    // commit returns before the block runs, and running queued work without moving the clock does
    // not run it either.
    EXPECT_EQ(completions, 0);
    env.runUntilIdle();
    EXPECT_EQ(completions, 0);
    env.advance(1.0 / 60);
    EXPECT_EQ(completions, 1);
    env.advance(1.0);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(framesScheduled());
}

TEST(CATransaction, NestedTransactionsWaitForTheirOwnAnimations)
{
    TestEnvironment env;
    auto layer = CALayer::create();
    std::vector<std::string> completed;
    CATransaction::begin();
    CATransaction::setCompletionBlock([&] { completed.push_back("outer"); });
    layer->addAnimation(fade(0.5), "outer");
    CATransaction::begin();
    CATransaction::setCompletionBlock([&] { completed.push_back("inner"); });
    layer->addAnimation(fade(1.0), "inner");
    CATransaction::commit();
    CATransaction::commit();
    CATransaction::commit(); // without a begin: nothing

    // At 0.75 s only the 0.5-second outer animation has ended. The outer transaction still waits,
    // because the inner one committed inside it runs to 1.0 s.
    env.advance(0.75);
    EXPECT_TRUE(completed.empty()) << "the outer one waits for the inner one's animation";
    env.advance(0.25);
    EXPECT_EQ(completed, (std::vector<std::string> { "inner", "outer" })) << "in commit order";
}

TEST(CATransaction, GivesItsDurationToAnimationsWithoutOne)
{
    TestEnvironment env;
    auto layer = CALayer::create();
    EXPECT_EQ(CATransaction::animationDuration(), 0.25);
    CATransaction::begin();
    CATransaction::setAnimationDuration(2);
    // A negative duration and a NaN duration are both ignored, keeping the 2 s.
    CATransaction::setAnimationDuration(-1);
    CATransaction::setAnimationDuration(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(CATransaction::animationDuration(), 2);
    layer->addAnimation(fade(0));
    CATransaction::commit();
    EXPECT_EQ(CATransaction::animationDuration(), 0.25);

    // fade(0) took the 2 s, so after 1 s it is halfway from 0 to 1.
    env.advance(1.0);
    EXPECT_DOUBLE_EQ(layer->presentationLayer()->opacity(), 0.5);
}

TEST(CATransaction, ACompletionMayStartTheNextAnimation)
{
    TestEnvironment env;
    auto layer = CALayer::create();
    int completions = 0;
    // The direct call counts the first completion. The half-second transactions it starts count
    // the second at 0.5 s and the third at 1.0 s, and the third starts nothing more.
    std::function<void()> next = [&] {
        if (++completions == 3)
            return;
        CATransaction::begin();
        CATransaction::setCompletionBlock(next);
        layer->addAnimation(fade(0.5), "fade");
        CATransaction::commit();
    };
    next();
    env.advance(5);
    EXPECT_EQ(completions, 3);
    EXPECT_FALSE(framesScheduled());
}
