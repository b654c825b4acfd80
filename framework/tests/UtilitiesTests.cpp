/*
 * Tests two utilities under a TestEnvironment. ceilPixelValue rounds a value up to the next whole
 * device pixel at the screen scale held in the shared Settings. VORN_LOG_ERROR prints each error
 * to stderr with its file and line, and also records it where loggedNativeErrors can read it. A
 * new environment starts with no recorded errors.
 */
#include "framework/Utilities.h"

#include "platform/foundation/Settings.h"
#include "platform/foundation/TestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Utilities, PixelCeilingFollowsTheScreenScale)
{
    TestEnvironment env;
    struct Case {
        double scale;
        double value;
        double expected;
    };
    // Each expected value is the next multiple of 1/scale at or above the value. At scale 3, 1.1
    // is 3.3 pixels, which ceils to 4, so 4/3. At scale 2, -1.2 is -2.4 pixels, which ceils to -2,
    // so -1.
    const std::vector<Case> cases {
        { 2, 1, 1 },
        { 2, 1.1, 1.5 },
        { 2, 1.5, 1.5 },
        { 2, 1.501, 2 },
        { 2, 0, 0 },
        { 2, -1.2, -1 },
        { 3, 1, 1 },
        { 3, 1.1, 4.0 / 3 },
        { 3, 10.001, 31.0 / 3 },
        { 3, 2.0 / 3, 2.0 / 3 },
        { 3, 0.34, 2.0 / 3 },
        { 1, 0.2, 1 },
    };
    for (const auto& [scale, value, expected] : cases) {
        // The scale is set in the shared settings before each call because the result depends on
        // it.
        Settings::shared().screenScale = scale;
        EXPECT_DOUBLE_EQ(ceilPixelValue(value), expected) << value << " at scale " << scale;
    }
}

TEST(Utilities, ErrorsAreLoggedWithFileAndLine)
{
    {
        TestEnvironment env;
        testing::internal::CaptureStderr();
        // This must stay directly above the two log calls, because both expected lines are counted
        // from here: the first call is this line plus one, the second plus two.
        const int line = __LINE__ + 1;
        VORN_LOG_ERROR("Must specify %s, or %d", "a title", 2);
        VORN_LOG_ERROR("Must specify either an alert title, or message, or both");
        const std::string printed = testing::internal::GetCapturedStderr();

        const std::vector<NativeLogEntry> expected {
            { "UtilitiesTests.cpp", line, "Must specify a title, or 2" },
            { "UtilitiesTests.cpp", line + 1, "Must specify either an alert title, or message, or both" },
        };
        EXPECT_EQ(loggedNativeErrors(), expected);
        EXPECT_EQ(printed,
            "[error] UtilitiesTests.cpp:" + std::to_string(line) + " Must specify a title, or 2\n"
            "[error] UtilitiesTests.cpp:" + std::to_string(line + 1) + " Must specify either an alert title, or message, or both\n");
    }
    // Once the first environment's scope has ended, a new one must report none of its errors.
    TestEnvironment next;
    EXPECT_TRUE(loggedNativeErrors().empty());
}
