#include "framework/JavaScriptRuntime.h"
#include "platform/foundation/Dispatch.h"
#include "view-helpers/tests/ViewHelpersFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace {

// What a script run on the JavaScript thread gave, once it has finished.
class ScriptOutcome {
public:
    void set(std::string text)
    {
        std::lock_guard lock(m_mutex);
        m_text = std::move(text);
    }
    std::optional<std::string> get() const
    {
        std::lock_guard lock(m_mutex);
        return m_text;
    }

private:
    mutable std::mutex m_mutex;
    std::optional<std::string> m_text;
};

class MeasureViewConcurrencyTest : public ViewHelpersFixture {
protected:
    // Starts measureView(card) on the JavaScript thread and returns once it
    // waits for the main queue, which this thread is not draining.
    std::shared_ptr<ScriptOutcome> startMeasuring()
    {
        run("globalThis.card = box(10, 20, 200, 300, root)");
        auto outcome = std::make_shared<ScriptOutcome>();
        bridge->runOnJSThread([outcome](JavaScriptRuntime& runtime) {
            auto result = runtime.evaluateScript("String(JSON.stringify(__viewHelpers.measureView(card)))", "test");
            outcome->set(result.ok() ? runtime.toString(result.value) : result.exception->message);
        });
        dispatch::waitUntilQuietOrMainWork();
        return outcome;
    }
};

TEST_F(MeasureViewConcurrencyTest, WaitsForABusyMainThreadAndReturnsItsAnswer)
{
    auto outcome = startMeasuring();
    EXPECT_FALSE(outcome->get());
    env.runUntilIdle();
    EXPECT_EQ(outcome->get(), R"({"width":200,"height":300,"x":10,"y":20})");
}

TEST_F(MeasureViewConcurrencyTest, AMainQueueClearedUnderItStillLetsItReturn)
{
    auto outcome = startMeasuring();
    dispatch::dropPending();
    env.runUntilIdle();
    EXPECT_EQ(outcome->get(), "undefined");
}

} // namespace
