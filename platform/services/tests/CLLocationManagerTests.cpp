/*
 * Checks that accuracy authorization follows the location_accuracy setting, starting from full
 * accuracy.
 */
#include "platform/services/CLLocationManager.h"

#include "platform/foundation/Settings.h"
#include "platform/foundation/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

TEST(CLLocationManager, AccuracyAuthorizationFollowsTheDevicesSetting)
{
    TestEnvironment env;
    EXPECT_EQ(CLLocationManager::create()->accuracyAuthorization(), CLAccuracyAuthorization::FullAccuracy);
    struct Case {
        const char* value;
        bool accepted;
        CLAccuracyAuthorization expected;
    };
    // Cases run in order. The rejected "approximate" leaves the setting at the preceding
    // "reduced", so reduced accuracy is still expected.
    const Case cases[] = {
        { "reduced", true, CLAccuracyAuthorization::ReducedAccuracy },
        { "approximate", false, CLAccuracyAuthorization::ReducedAccuracy },
        { "full", true, CLAccuracyAuthorization::FullAccuracy },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Settings::shared().set("location_accuracy", c.value), c.accepted) << c.value;
        EXPECT_EQ(CLLocationManager::create()->accuracyAuthorization(), c.expected) << c.value;
    }
}

} // namespace
