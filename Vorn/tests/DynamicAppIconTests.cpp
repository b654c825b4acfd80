/*
 * Drives the DynamicAppIcon module through the JavaScript bridge and checks each promise outcome
 * against the shared application's alternate icon state. Each test calls setAppIcon or getAppIcon
 * from script and turns the settled promise into a string through settle. It then reads
 * alternateIconName and iconChangeAlertsShown on the shared UIApplication. Some tests switch
 * Settings flags off before the call, to cover systems without alternate icons or without the
 * private setter.
 */
#include "Vorn/DynamicAppIcon.h"

#include "framework/tests/BridgeTestSupport.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/UIApplication.h"

namespace {

// Runs one promise-returning call and gives back "resolved <json>" or
// "rejected <code>: <message>".
class DynamicAppIconTest : public BridgeFixture {
protected:
    std::string settle(const std::string& call)
    {
        // outcome is reset to 'pending' before each call, so a promise that has not settled by the
        // time run returns reads as 'pending' and not as an earlier call's text.
        run("globalThis.outcome = 'pending'; " + call
            + ".then(v => { outcome = 'resolved ' + JSON.stringify(v); }, e => { outcome = 'rejected ' + e.code + ': ' + e.message; });");
        return run("outcome").asString();
    }

    // Held by the fixture so each test can read the icon name and alert count that the module
    // leaves on the same shared instance.
    std::shared_ptr<UIApplication> application = UIApplication::sharedApplication();
};

TEST_F(DynamicAppIconTest, SafeSwitchGoesThroughTheSystemAndResolvesTheName)
{
    EXPECT_EQ(settle("host.modules.DynamicAppIcon.setAppIcon('Dark', true)"), "resolved \"Dark\"");
    EXPECT_EQ(application->alternateIconName(), std::optional<std::string>("Dark"));
    // With true as the second argument, the switch is expected to show exactly one system alert;
    // the false variant in the next test expects none.
    EXPECT_EQ(application->iconChangeAlertsShown(), 1);
    EXPECT_EQ(settle("host.modules.DynamicAppIcon.getAppIcon()"), "resolved \"Dark\"");

    // null clears the alternate icon and resolves with null, so getAppIcon afterwards reports null
    // as well.
    EXPECT_EQ(settle("host.modules.DynamicAppIcon.setAppIcon(null, true)"), "resolved null");
    EXPECT_EQ(application->alternateIconName(), std::nullopt);
    EXPECT_EQ(settle("host.modules.DynamicAppIcon.getAppIcon()"), "resolved null");
}

TEST_F(DynamicAppIconTest, UnsafeSwitchUsesThePrivateSetterWithoutAnAlert)
{
    EXPECT_EQ(settle("host.modules.DynamicAppIcon.setAppIcon('Classic', false)"), "resolved \"Classic\"");
    EXPECT_EQ(application->alternateIconName(), std::optional<std::string>("Classic"));
    EXPECT_EQ(application->iconChangeAlertsShown(), 0);
}

TEST_F(DynamicAppIconTest, AnUndeclaredNameFailsSafelyAndResolvesUnsafely)
{
    const auto rejected = settle("host.modules.DynamicAppIcon.setAppIcon('Neon', true)");
    // rfind with position 0 equal to 0 is a prefix check: the rejection must start with this code
    // and message, and the rest only has to mention the name.
    EXPECT_EQ(rejected.rfind("rejected ERROR: Failed to change icon: ", 0), 0u) << rejected;
    EXPECT_NE(rejected.find("Neon"), std::string::npos) << rejected;

    // With false, the undeclared name still resolves with the name it was given, yet the
    // application's icon name stays unset, so the resolved value alone does not prove a change.
    EXPECT_EQ(settle("host.modules.DynamicAppIcon.setAppIcon('Neon', false)"), "resolved \"Neon\"");
    EXPECT_EQ(application->alternateIconName(), std::nullopt);
}

TEST_F(DynamicAppIconTest, WithoutAlternateIconSupportEverySetterRejects)
{
    // With the capability off, both variants reject with the same message and leave the icon
    // unset.
    Settings::shared().supportsAlternateIcons = false;
    for (const char* safe : { "true", "false" }) {
        SCOPED_TRACE(safe);
        EXPECT_EQ(settle(std::string("host.modules.DynamicAppIcon.setAppIcon('Dark', ") + safe + ")"),
            "rejected ERROR: Alternate icons not supported");
    }
    EXPECT_EQ(application->alternateIconName(), std::nullopt);
}

TEST_F(DynamicAppIconTest, WrongArgumentsAreJavaScriptErrorsAndChangeNothing)
{
    for (const char* call : { "host.modules.DynamicAppIcon.setAppIcon('Dark', 'yes')", "host.modules.DynamicAppIcon.setAppIcon(7, true)",
             "host.modules.DynamicAppIcon.setAppIcon('Dark')" }) {
        SCOPED_TRACE(call);
        // These calls are checked through attempt, not settle; the text each one yields must begin
        // with 'TypeError: ', and neither the icon nor the alert count may change.
        EXPECT_EQ(run(std::string("attempt(() => ") + call + ")").asString().rfind("TypeError: ", 0), 0u);
    }
    EXPECT_EQ(application->alternateIconName(), std::nullopt);
    EXPECT_EQ(application->iconChangeAlertsShown(), 0);
}

TEST_F(DynamicAppIconTest, OnASystemWithoutThePrivateSetterTheUnsafeSwitchChangesNothingAndStillResolves)
{
    Settings::shared().hasPrivateIconSetter = false;
    // Without the private setter the false variant still resolves with the name, but the
    // application is left untouched.
    EXPECT_EQ(settle("host.modules.DynamicAppIcon.setAppIcon('Dark', false)"), "resolved \"Dark\"");
    EXPECT_EQ(application->alternateIconName(), std::nullopt);
}

} // namespace
