/*
 * Checks UIFont against the fonts of the test environment: the system font's family and metrics,
 * linear scaling of metrics with point size, case-insensitive family lookup, sharing of equal
 * fonts, refusal of unknown families and unusable sizes, and the rounded system design read from
 * Settings.
 */
#include "platform/graphics/UIFont.h"

#include "platform/foundation/Settings.h"
#include "platform/foundation/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

class UIFontTest : public testing::Test {
protected:
    // gtest builds a fresh fixture for each test, so each test gets its own TestEnvironment.
    TestEnvironment env;
};

} // namespace

TEST_F(UIFontTest, SystemFontIsDejaVuSansWithTheFaceMetrics)
{
    auto font = UIFont::systemFontOfSize(17);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->familyName(), "DejaVu Sans");
    EXPECT_EQ(font->pointSize(), 17);
    EXPECT_EQ(font->weight(), UIFontWeightRegular);
    // DejaVu Sans: 2048 units per em, ascender 1901, descender -483, no line gap.
    EXPECT_NEAR(font->ascender(), 17.0 * 1901 / 2048, 1e-3);
    EXPECT_NEAR(font->descender(), -17.0 * 483 / 2048, 1e-3);
    EXPECT_EQ(font->leading(), 0);
    EXPECT_DOUBLE_EQ(font->lineHeight(), font->ascender() - font->descender() + font->leading());
}

TEST_F(UIFontTest, MetricsScaleWithThePointSize)
{
    auto small = UIFont::systemFontOfSize(11);
    auto large = UIFont::systemFontOfSize(33);
    ASSERT_TRUE(small && large);
    // 33 is 3 × 11, so every metric must be exactly three times the small font's, within rounding.
    EXPECT_NEAR(large->lineHeight(), 3 * small->lineHeight(), 1e-3);
    EXPECT_NEAR(large->ascender(), 3 * small->ascender(), 1e-3);
    EXPECT_NEAR(large->descender(), 3 * small->descender(), 1e-3);

    auto huge = UIFont::systemFontOfSize(UIFont::kMaximumPointSize);
    ASSERT_TRUE(huge);
    // Exact equality here, so the largest accepted size must not clamp or round the metrics.
    EXPECT_DOUBLE_EQ(huge->ascender(), UIFont::kMaximumPointSize * 1901 / 2048);
    EXPECT_DOUBLE_EQ(huge->descender(), -UIFont::kMaximumPointSize * 483 / 2048);
}

TEST_F(UIFontTest, InstalledFamiliesAreFoundWhateverTheirCase)
{
    struct Case {
        const char* family;
        bool installed;
    };
    // A family matches only as one whole installed name, ignoring case, so a prefix, an empty
    // string, a comma-joined list and a name with an extra trailing byte all fail.
    const Case cases[] = {
        { "DejaVu Sans", true },
        { "dejavu SANS", true },
        { "DejaVu Serif", true },
        { "Noto Color Emoji", true },
        { "Helvetica Neue Imaginary", false },
        { "", false },
        { "DejaVu", false },
        { "DejaVu Sans,Noto Color Emoji", false },
        { "DejaVu Sans\xFF", false },
    };
    for (const auto& entry : cases)
        EXPECT_EQ(UIFont::isInstalledFamily(entry.family), entry.installed) << entry.family;
}

TEST_F(UIFontTest, FontsOfInstalledFamiliesAreSharedAndSpelledAsInstalled)
{
    auto named = UIFont::fontWithName("dejavu serif", 14);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->familyName(), "DejaVu Serif");
    EXPECT_EQ(named->weight(), UIFontWeightRegular);
    // EXPECT_EQ compares the font handles themselves, so the same family, weight and size must
    // yield the one shared object.
    EXPECT_EQ(UIFont::fontWithFamily("DejaVu Serif", UIFontWeightRegular, 14), named);

    auto bold = UIFont::fontWithFamily("DejaVu Sans", UIFontWeightBold, 14);
    ASSERT_TRUE(bold);
    EXPECT_EQ(bold->weight(), UIFontWeightBold);
    EXPECT_EQ(UIFont::systemFontOfSize(14, UIFontWeightBold), bold);
    // The regular font of the same size must be a different object from the bold one.
    EXPECT_NE(UIFont::systemFontOfSize(14), bold);
}

TEST_F(UIFontTest, UnknownFamiliesAndUnusableSizesGiveNoFont)
{
    EXPECT_FALSE(UIFont::fontWithName("Helvetica Neue Imaginary", 14));
    EXPECT_FALSE(UIFont::fontWithFamily("Helvetica Neue Imaginary", UIFontWeightBold, 14));
    // 1e9 fails alongside zero, negative, NaN and infinite sizes, so accepted sizes are bounded
    // above as well as below.
    for (double size : { 0.0, -3.0, std::nan(""), std::numeric_limits<double>::infinity(), 1e9 }) {
        EXPECT_FALSE(UIFont::systemFontOfSize(size)) << size;
        EXPECT_FALSE(UIFont::fontWithName("DejaVu Sans", size)) << size;
    }
}

TEST_F(UIFontTest, TheRoundedDesignIsTheFamilyTheSystemNamesForIt)
{
    // With no rounded family configured in Settings, the rounded design yields no font instead of
    // falling back to the default design.
    EXPECT_FALSE(UIFont::systemFontOfSize(20, UIFontWeightBlack, UIFontDescriptorSystemDesign::Rounded)) << "this machine offers none";
    EXPECT_EQ(UIFont::systemFontOfSize(20, UIFontWeightBlack, UIFontDescriptorSystemDesign::Default), UIFont::systemFontOfSize(20, UIFontWeightBlack));

    Settings::shared().roundedSystemFontFamily = "DejaVu Sans Mono";
    auto rounded = UIFont::systemFontOfSize(20, UIFontWeightBlack, UIFontDescriptorSystemDesign::Rounded);
    ASSERT_TRUE(rounded);
    EXPECT_EQ(rounded->familyName(), "DejaVu Sans Mono");
    EXPECT_EQ(rounded->weight(), UIFontWeightBlack);

    // fontWithSize keeps the family and weight and refuses a zero size, as the factory functions
    // do.
    auto resized = rounded->fontWithSize(17);
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->familyName(), "DejaVu Sans Mono");
    EXPECT_EQ(resized->weight(), UIFontWeightBlack);
    EXPECT_EQ(resized->pointSize(), 17);
    EXPECT_FALSE(rounded->fontWithSize(0));

    // A configured family that is not installed also yields no rounded font.
    Settings::shared().roundedSystemFontFamily = "No Such Rounded";
    EXPECT_FALSE(UIFont::systemFontOfSize(20, UIFontWeightBlack, UIFontDescriptorSystemDesign::Rounded));
}
