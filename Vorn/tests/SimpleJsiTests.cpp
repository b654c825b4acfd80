/*
 * Checks the SimpleJsi module from JavaScript. install() puts a global `simpleJsi` object whose
 * only key is a zero-argument `haptic` function, and each call that plays records one impact in
 * UIImpactFeedbackGenerator::playedImpacts(). The tests cover ignored arguments, installing twice,
 * a device without haptics, another bridge being current, and a call made off the JavaScript
 * thread.
 */
#include "Vorn/SimpleJsi.h"

#include "framework/tests/BridgeTestSupport.h"
#include "platform/foundation/Settings.h"
#include "platform/services/UIImpactFeedbackGenerator.h"

namespace {

using Impact = UIImpactFeedbackGenerator::Impact;
// The one impact every played call is expected to record: the light style with its flag set.
const Impact kLightPrepared { UIImpactFeedbackStyle::Light, true };

class SimpleJsiTest : public BridgeFixture {
};

TEST_F(SimpleJsiTest, InstallPutsAHapticFunctionOnTheGlobalObject)
{
    EXPECT_EQ(run("typeof simpleJsi"), Value("undefined"));
    EXPECT_EQ(run("host.modules.SimpleJsi.install()"), Value(true));
    EXPECT_EQ(run("[typeof simpleJsi.haptic, simpleJsi.haptic.length, Object.keys(simpleJsi).join()]"),
        Value(Value::Array { "function", 0, "haptic" }));

    EXPECT_EQ(run("simpleJsi.haptic()"), Value());
    EXPECT_EQ(UIImpactFeedbackGenerator::playedImpacts(), std::vector<Impact> { kLightPrepared });
}

TEST_F(SimpleJsiTest, HapticIgnoresItsArguments)
{
    run("host.modules.SimpleJsi.install()");
    EXPECT_EQ(run("simpleJsi.haptic(1, 'two', {three: 3}, () => {}) === undefined"), Value(true));
    EXPECT_EQ(UIImpactFeedbackGenerator::playedImpacts().size(), 1u);
}

TEST_F(SimpleJsiTest, InstallingTwiceLeavesOneObjectAndEarlierFunctionsStillPlay)
{
    run("host.modules.SimpleJsi.install(); globalThis.first = simpleJsi; globalThis.firstHaptic = simpleJsi.haptic;");
    EXPECT_EQ(run("host.modules.SimpleJsi.install()"), Value(true));
    EXPECT_EQ(run("simpleJsi !== first"), Value(true));
    run("simpleJsi.haptic(); firstHaptic();");
    EXPECT_EQ(UIImpactFeedbackGenerator::playedImpacts(), (std::vector<Impact> { kLightPrepared, kLightPrepared }));
}

TEST_F(SimpleJsiTest, OnlyADeviceWithHapticsPlays)
{
    run("host.modules.SimpleJsi.install()");
    // With haptics off the first call plays nothing and the second plays once, so exactly one
    // impact is recorded.
    for (bool hasHaptics : { false, true }) {
        Settings::shared().hasHaptics = hasHaptics;
        run("simpleJsi.haptic()");
    }
    EXPECT_EQ(UIImpactFeedbackGenerator::playedImpacts(), std::vector<Impact> { kLightPrepared });
}

TEST_F(SimpleJsiTest, InstallUsesTheModulesOwnBridgeWhenAnotherIsCurrent)
{
    auto other = Bridge::create();
    other->setUp();
    // setUp() makes the new bridge current, so install must still reach the fixture's own bridge
    // for the call below to play.
    ASSERT_EQ(Bridge::current(), other);
    EXPECT_EQ(run("host.modules.SimpleJsi.install()"), Value(true));
    run("simpleJsi.haptic()");
    EXPECT_EQ(UIImpactFeedbackGenerator::playedImpacts(), std::vector<Impact> { kLightPrepared });
    other->invalidate();
}

TEST_F(SimpleJsiTest, InstallOffItsJavaScriptThreadInstallsNothing)
{
    // Called straight from the test's thread rather than through run(), install returns false and
    // adds no global.
    EXPECT_FALSE(module<SimpleJsi>("SimpleJsi")->install());
    EXPECT_EQ(run("typeof simpleJsi"), Value("undefined"));
}

} // namespace
