/*
 * Tests the DezevavRequestReview module through JavaScript. A request answers true when any window
 * becomes visible or the store's prompt window changes level, and false when a 10 ms timer finds
 * neither. The fixture sets the prompt delay to infinity, so the store's window appears only where
 * a test lowers it. `answers` records a [tag, value] pair per callback call, and TearDown
 * dismisses any prompt before the bridge goes.
 */
#include "Vorn/DezevavRequestReviewManager.h"

#include "framework/tests/BridgeTestSupport.h"
#include "platform/foundation/Settings.h"
#include "platform/storekit/SKStoreReviewController.h"
#include "platform/uikit/UIWindow.h"

#include <limits>

namespace {

// Times are in seconds, so 10 * kMillisecond is the 10 ms timer.
constexpr double kMillisecond = 0.001;

// Requests from JavaScript; `answers` lists [tag, answer] for each callback call.
class DezevavRequestReviewTest : public BridgeFixture {
protected:
    void SetUp() override
    {
        BridgeFixture::SetUp();
        Settings::shared().storeReviewPromptDelay = std::numeric_limits<double>::infinity();
        run(R"(
            globalThis.answers = [];
            globalThis.review = (tag) => host.modules.DezevavRequestReview.requestReview((...values) => answers.push([tag, ...values]));
        )");
    }

    void TearDown() override
    {
        SKStoreReviewController::dismissPrompt();
        BridgeFixture::TearDown();
    }

    std::string answers() { return bridge->evaluate("JSON.stringify(answers)").asString(); }
};

TEST_F(DezevavRequestReviewTest, WithoutAWindowTheTimerAnswersFalseAfter10Milliseconds)
{
    run("review('a')");
    // At 9 ms nothing has answered; the step to 10 ms fires the timer with false.
    env.advance(9 * kMillisecond);
    EXPECT_EQ(answers(), "[]");
    env.advance(kMillisecond);
    EXPECT_EQ(answers(), R"([["a",false]])");
}

TEST_F(DezevavRequestReviewTest, TheStoresWindowWithin10MillisecondsAnswersTrueAndTheTimerFindsNothing)
{
    // The store's window appears at 5 ms, before the timer; the timer at 10 ms then adds no second
    // answer.
    Settings::shared().storeReviewPromptDelay = 5 * kMillisecond;
    run("review('a')");
    env.advance(4 * kMillisecond);
    EXPECT_EQ(answers(), "[]");
    env.advance(kMillisecond);
    EXPECT_EQ(answers(), R"([["a",true]])");
    env.advance(10 * kMillisecond);
    EXPECT_EQ(answers(), R"([["a",true]])");
}

TEST_F(DezevavRequestReviewTest, TwoRequests5MillisecondsApartAnswerOnlyTheSecondFromTheFirstTimer)
{
    // 'b' arrives at 5 ms, and the first timer at 10 ms answers 'b' alone. 'a' never answers, and
    // no second timer answers at 15 ms.
    run("review('a')");
    env.advance(5 * kMillisecond);
    run("review('b')");
    env.advance(5 * kMillisecond);
    EXPECT_EQ(answers(), R"([["b",false]])");
    env.advance(10 * kMillisecond);
    EXPECT_EQ(answers(), R"([["b",false]])");
}

TEST_F(DezevavRequestReviewTest, OnlyTheStoresWindowPostsWhenItsLevelChanges)
{
    run("review('a')");
    auto plain = UIWindow::create(CGRectMake(0, 0, 10, 10));
    // A plain window changing level answers nothing; only the store's window does.
    plain->setWindowLevel(UIWindowLevelStatusBar);
    EXPECT_EQ(plain->windowLevel(), UIWindowLevelStatusBar);
    env.runUntilIdle();
    EXPECT_EQ(answers(), "[]");

    auto store = SKStoreReviewPresentationWindow::create();
    store->setWindowLevel(UIWindowLevelAlert);
    EXPECT_EQ(store->windowLevel(), UIWindowLevelAlert);
    env.runUntilIdle();
    EXPECT_EQ(answers(), R"([["a",true]])") << "the level alone answers, before the window shows";
}

TEST_F(DezevavRequestReviewTest, AnyWindowBecomingVisibleAnswersTrue)
{
    run("review('a')");
    auto window = UIWindow::create(CGRectMake(0, 0, 10, 10));
    window->makeKeyAndVisible();
    env.runUntilIdle();
    EXPECT_EQ(answers(), R"([["a",true]])");
}

TEST_F(DezevavRequestReviewTest, APromptShownDuringARequestAnswersOnlyTheOlderCallback)
{
    run("review('a')");
    Settings::shared().storeReviewPromptDelay = 0;
    // A zero delay shows the prompt during 'b's request. That answers the older 'a' at once, and
    // the timer later answers 'b' with false.
    run("review('b')");
    EXPECT_NE(SKStoreReviewController::promptWindow(), nullptr);
    EXPECT_EQ(answers(), R"([["a",true]])");
    env.advance(10 * kMillisecond);
    EXPECT_EQ(answers(), R"([["a",true],["b",false]])");
}

TEST_F(DezevavRequestReviewTest, ACallbackThatIsNoFunctionIsAJavaScriptError)
{
    // Each non-function argument makes a TypeError, and the store is never asked for a review.
    for (const char* argument : { "5", "null", "'yes'" }) {
        const auto error = run(std::string("attempt(() => host.modules.DezevavRequestReview.requestReview(") + argument + "))").asString();
        EXPECT_TRUE(error.starts_with("TypeError: ")) << error;
    }
    EXPECT_EQ(SKStoreReviewController::requestCount(), 0);
}

} // namespace
