/*
 * Tests Settings parsing. applyText reads key = value lines, ignores comments, sets known keys and
 * returns, in line order, the key of each line it rejects. A rejected line leaves the field as it
 * was. applyEnvironment takes overrides from variables named by the prefixed, uppercased key. The
 * shared Settings starts from its defaults in each TestEnvironment. Numbers must be finite, and
 * lengths must also not be negative.
 */
#include "platform/foundation/Settings.h"
#include "platform/foundation/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(Settings, TextLinesSetKnownKeysAndReportTheRest)
{
    TestEnvironment env;
    Settings settings;
    // A trailing # comment after a value is dropped, "no" sets a boolean to false, and a comma
    // list becomes a set of trimmed names. "wide" does not parse, so screen_width keeps its
    // default 390. colour is not a known key.
    auto rejected = settings.applyText(
        "# build settings\n"
        "attribution_token = 0123456789abcdef0123456789abcdef\n"
        "screen_scale = 2   # a retina phone\n"
        "installed_url_schemes = https, fb\n"
        "supports_alternate_icons = no\n"
        "screen_width = wide\n"
        "colour = blue\n");
    EXPECT_EQ(settings.attributionToken, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(settings.screenScale, 2);
    EXPECT_EQ(settings.installedURLSchemes, (std::set<std::string> { "https", "fb" }));
    EXPECT_FALSE(settings.supportsAlternateIcons);
    EXPECT_EQ(settings.screenWidth, 390);
    EXPECT_EQ(rejected, (std::vector<std::string> { "screen_width", "colour" }));
}

TEST(Settings, EnvironmentOverridesByUppercasedKey)
{
    TestEnvironment env;
    // setenv changes the whole process environment. It is unset right after applyEnvironment so
    // other tests in the process do not see it.
    setenv("VORN_SUPPORT_EMAIL", "help@example.org", 1);
    Settings settings;
    settings.applyEnvironment();
    unsetenv("VORN_SUPPORT_EMAIL");
    EXPECT_EQ(settings.supportEmail, "help@example.org");
}

TEST(Settings, EachTestStartsFromTheDefaults)
{
    {
        TestEnvironment env;
        Settings::shared().osVersion = "15.1";
    }
    TestEnvironment env;
    // Back to the default 16.0 and an empty token, whatever the earlier environment set.
    EXPECT_EQ(Settings::shared().osVersion, "16.0");
    EXPECT_TRUE(Settings::shared().attributionToken.empty());
}

} // namespace

TEST(Settings, LengthsMustBeFiniteAndNotNegative)
{
    TestEnvironment env;
    Settings settings;
    // The later keyboard_height = inf is rejected, so 291 stays. -1 is rejected, so the bottom
    // inset keeps its default 34. 0 is accepted.
    auto rejected = settings.applyText(
        "keyboard_height = 291\n"
        "safe_area_inset_top = 0\n"
        "safe_area_inset_bottom = -1\n"
        "keyboard_height = inf\n"
        "safe_area_inset_top = nan\n");
    EXPECT_EQ(settings.keyboardHeight, 291);
    EXPECT_EQ(settings.safeAreaInsetTop, 0);
    EXPECT_EQ(settings.safeAreaInsetBottom, 34);
    EXPECT_EQ(rejected, (std::vector<std::string> { "safe_area_inset_bottom", "keyboard_height", "safe_area_inset_top" }));
}

TEST(Settings, NumbersMustBeFinite)
{
    TestEnvironment env;
    Settings settings;
    // 1e400 and 1e999 lie beyond double's range and are rejected like inf. The 428 set earlier
    // survives the later nan, and the other fields keep their defaults.
    auto rejected = settings.applyText(
        "screen_width = 428\n"
        "screen_width = nan\n"
        "screen_scale = inf\n"
        "text_size_multiplier = 1e400\n"
        "image_maximum_pixels = -infinity\n"
        "store_review_prompt_delay = 1e999\n");
    EXPECT_EQ(settings.screenWidth, 428);
    EXPECT_EQ(settings.screenScale, 3);
    EXPECT_EQ(settings.textSizeMultiplier, 1.0);
    EXPECT_EQ(settings.imageMaximumPixels, 4096 * 4096);
    EXPECT_EQ(settings.storeReviewPromptDelay, 0.005);
    EXPECT_EQ(rejected,
        (std::vector<std::string> { "screen_width", "screen_scale", "text_size_multiplier", "image_maximum_pixels", "store_review_prompt_delay" }));
}
