/*
 * Checks that the engine records style and prepared state in play order and that, after many taps,
 * it keeps only the latest kRecordedImpacts.
 */
#include "platform/services/UIImpactFeedbackGenerator.h"

#include "platform/foundation/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

using Impact = UIImpactFeedbackGenerator::Impact;

TEST(UIImpactFeedbackGenerator, TheEngineRemembersOnlyTheLatestImpacts)
{
    TestEnvironment env;
    UIImpactFeedbackGenerator light(UIImpactFeedbackStyle::Light);
    UIImpactFeedbackGenerator heavy(UIImpactFeedbackStyle::Heavy);
    light.prepare();
    light.impactOccurred();
    heavy.impactOccurred();
    EXPECT_EQ(UIImpactFeedbackGenerator::playedImpacts(),
        (std::vector<Impact> { { UIImpactFeedbackStyle::Light, true }, { UIImpactFeedbackStyle::Heavy, false } }));

    constexpr size_t kTaps = 10'000;
    // Every third tap, counting from 0, is heavy, so each kept impact's style follows from its tap
    // index.
    for (size_t i = 0; i < kTaps; ++i)
        (i % 3 == 0 ? heavy : light).impactOccurred();
    const auto recent = UIImpactFeedbackGenerator::playedImpacts();
    ASSERT_EQ(recent.size(), UIImpactFeedbackGenerator::kRecordedImpacts);
    for (size_t i = 0; i < recent.size(); ++i) {
        // The kept impacts are the last 64 loop taps, 9936 to 9999. Since 9936 is divisible by 3,
        // the first kept one is heavy.
        const size_t tap = kTaps - recent.size() + i;
        EXPECT_EQ(recent[i].style, tap % 3 == 0 ? UIImpactFeedbackStyle::Heavy : UIImpactFeedbackStyle::Light) << "tap " << tap;
    }
}

} // namespace
