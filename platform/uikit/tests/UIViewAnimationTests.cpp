/*
 * Tests UIView block animations on the clock of a TestEnvironment, where env.advance moves time
 * forward and runs frames. Model values take their new values as soon as the block runs, while the
 * presentation layer moves between the old and new values. Each completion receives a flag for
 * whether its animation ran to the end or was taken over. The fixture places a 100×100 view in a
 * 400×400 root, and completions collects completion results in the order they arrive.
 */
#include "platform/uikit/UIView.h"

#include "platform/foundation/TestEnvironment.h"
#include "platform/uikit/NSLayoutConstraint.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

class UIViewAnimationTest : public ::testing::Test {
protected:
    UIViewAnimationTest() { root->addSubview(view); }

    // Returns the in-flight values; view and view->layer() hold the model values.
    std::shared_ptr<CALayer> shown() const { return view->layer()->presentationLayer(); }

    TestEnvironment env;
    std::shared_ptr<UIView> root = UIView::create(CGRectMake(0, 0, 400, 400));
    std::shared_ptr<UIView> view = UIView::create(CGRectMake(0, 0, 100, 100));
    std::vector<std::string> completions;
};

} // namespace

TEST_F(UIViewAnimationTest, ChangesInTheBlockAnimateFromTheirOldValuesAndTheCompletionRunsAtTheEnd)
{
    UIView::animateWithDuration(
        0.5,
        [&] {
            view->setFrame(CGRectMake(100, 100, 200, 100));
            view->setAlpha(0);
            view->setTransform(CGAffineTransformMakeScale(3, 3));
        },
        [&](bool finished) { completions.push_back(std::to_string(env.now()) + (finished ? " finished" : " cut short")); });
    // The frame (100, 100, 200, 100) puts the center at (200, 150).
    EXPECT_EQ(view->center(), CGPointMake(200, 150)) << "the model takes the new values at once";
    EXPECT_EQ(view->bounds().size, CGSizeMake(200, 100));
    EXPECT_EQ(view->alpha(), 0);

    env.advance(0.25);
    auto halfway = shown();
    // Ease-in-out is symmetric, so at half time each value is halfway. Position x goes 50 → 200
    // (125 at half), width 100 → 200 (150), opacity 1 → 0 (0.5), and scale 1 → 3 (2).
    EXPECT_NEAR(halfway->position().x, 125, 1e-6) << "eased in and out: halfway at half time";
    EXPECT_NEAR(halfway->bounds().size.width, 150, 1e-6);
    EXPECT_NEAR(halfway->opacity(), 0.5, 1e-6);
    EXPECT_NEAR(halfway->transform().m11, 2, 1e-6);
    EXPECT_TRUE(completions.empty());

    env.advance(0.25);
    // The completion sees env.now() at 0.5: the full duration after a clock that started at zero.
    EXPECT_EQ(completions, std::vector<std::string> { std::to_string(0.5) + " finished" });
    EXPECT_EQ(shown()->position(), view->layer()->position());
    EXPECT_EQ(shown()->opacity(), 0);
    // A finished animation leaves no keys on the layer.
    EXPECT_TRUE(view->layer()->animationKeys().empty());
}

TEST_F(UIViewAnimationTest, ALayoutPassInsideTheBlockAnimatesTheFramesItSets)
{
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto height = view->heightAnchor().constraintEqualToConstant(100);
    NSLayoutConstraint::activateConstraints({
        view->topAnchor().constraintEqualToAnchor(root->topAnchor()),
        view->leadingAnchor().constraintEqualToAnchor(root->leadingAnchor()),
        view->widthAnchor().constraintEqualToConstant(100),
        height,
    });
    root->layoutIfNeeded();
    env.advance(0.1);

    height->setConstant(300);
    // The constraint is changed outside the block, but the layout pass runs inside it, so the
    // frames that layout sets are the ones that animate.
    UIView::animateWithDuration(0.3, [&] { root->layoutIfNeeded(); });
    EXPECT_EQ(view->frame(), CGRectMake(0, 0, 100, 300));
    env.advance(0.15);
    // Halfway through, height is 200 (100 → 300), and center y is 100 (50 → 150) since the top
    // edge stays at 0.
    EXPECT_NEAR(shown()->bounds().size.height, 200, 1e-6);
    EXPECT_NEAR(shown()->position().y, 100, 1e-6);
    env.advance(0.15);
    EXPECT_NEAR(shown()->bounds().size.height, 300, 1e-6);
}

TEST_F(UIViewAnimationTest, ALaterBlockTakesOverAPropertyAndTheEarlierCompletesCutShort)
{
    const auto record = [this](std::string name) {
        return [this, name](bool finished) { completions.push_back(name + (finished ? " finished" : " cut short")); };
    };
    UIView::animateWithDuration(1, [&] { view->setCenter(CGPointMake(300, 50)); }, record("first"));
    env.advance(0.5);
    UIView::animateWithDuration(
        1, [&] {
            view->setCenter(CGPointMake(50, 300));
            UIView::animateWithDuration(0.2, [&] { view->setAlpha(0.5); }, record("nested"));
        },
        record("second"));
    // One frame after the second block takes over the center, the first animation's completion
    // runs cut short.
    env.advance(1.0 / 60);
    EXPECT_EQ(completions, std::vector<std::string> { "first cut short" });
    env.advance(1);
    // The nested 0.2-second block finishes before the outer one-second block it was started in.
    EXPECT_EQ(completions, (std::vector<std::string> { "first cut short", "nested finished", "second finished" }));
}

TEST_F(UIViewAnimationTest, WithoutADurationOrAChangeNothingAnimatesAndTheCompletionComesOnTheNextFrame)
{
    // Zero, negative, NaN and infinite durations all animate nothing.
    const double durations[] = { 0, -1, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() };
    for (const double duration : durations) {
        completions.clear();
        UIView::animateWithDuration(duration, [&] { view->setAlpha(view->alpha() / 2); }, [&](bool finished) { completions.push_back(finished ? "finished" : "cut short"); });
        EXPECT_TRUE(view->layer()->animationKeys().empty()) << duration;
        // Even without animation, the completion is delayed to the next frame rather than run
        // during the call.
        EXPECT_TRUE(completions.empty()) << "never inside the call";
        env.advance(1.0 / 60);
        EXPECT_EQ(completions, std::vector<std::string> { "finished" }) << duration;
    }
    completions.clear();
    // Setting the frame to its current value adds no animation, and the completion still reports
    // finished on the next frame.
    UIView::animateWithDuration(1, [&] { view->setFrame(view->frame()); }, [&](bool finished) { completions.push_back(finished ? "finished" : "cut short"); });
    // A null block with no completion is accepted and adds nothing.
    UIView::animateWithDuration(1, nullptr);
    EXPECT_TRUE(view->layer()->animationKeys().empty()) << "an unchanged value does not animate";
    env.advance(1.0 / 60);
    EXPECT_EQ(completions, std::vector<std::string> { "finished" });
}
