/*
 * Tests FontResolver::font, which builds a font from a family, a point size, a weight name and an
 * optional multiplier, and weightForName, which maps weight names. Installed families match in any
 * case, while unknown or empty families fall back to kDefaultFamilyName. The size is refused when
 * it is not positive and finite or is too large after scaling.
 */
#include "framework/FontResolver.h"

#include "platform/foundation/TestEnvironment.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

class FontResolverTest : public testing::Test {
protected:
    TestEnvironment env;
};

} // namespace

TEST_F(FontResolverTest, InstalledFamiliesAreUsedInAnyCase)
{
    auto font = FontResolver::font("DejaVu Serif", 12, "bold");
    ASSERT_TRUE(font);
    EXPECT_EQ(font->familyName(), "DejaVu Serif");
    EXPECT_EQ(font->weight(), UIFontWeightBold);
    EXPECT_EQ(font->pointSize(), 12);

    auto folded = FontResolver::font("dejavu serif", 12, std::nullopt);
    ASSERT_TRUE(folded);
    EXPECT_EQ(folded->familyName(), "DejaVu Serif");
    EXPECT_EQ(folded->weight(), UIFontWeightRegular);
}

TEST_F(FontResolverTest, OtherFamiliesFallBackToTheDefaultFamily)
{
    // An unknown name, an empty name and no name all reach the same fallback family.
    for (const std::optional<std::string>& family : { std::optional<std::string>("MuseoSans-900"), std::optional<std::string>(""), std::optional<std::string>() }) {
        auto font = FontResolver::font(family, 15, "600");
        ASSERT_TRUE(font) << family.value_or("(none)");
        EXPECT_EQ(font->familyName(), FontResolver::kDefaultFamilyName);
        EXPECT_EQ(font->weight(), UIFontWeightSemibold);
        EXPECT_EQ(font->pointSize(), 15);
    }
}

TEST_F(FontResolverTest, WeightNames)
{
    // Only "normal", "bold" and the nine hundreds convert, case included; anything else, such as
    // "Bold" or "550", gives regular.
    const std::vector<std::pair<std::optional<std::string>, UIFontWeight>> cases {
        { "normal", UIFontWeightRegular },
        { "bold", UIFontWeightBold },
        { "100", UIFontWeightUltraLight },
        { "200", UIFontWeightThin },
        { "300", UIFontWeightLight },
        { "400", UIFontWeightRegular },
        { "500", UIFontWeightMedium },
        { "600", UIFontWeightSemibold },
        { "700", UIFontWeightBold },
        { "800", UIFontWeightHeavy },
        { "900", UIFontWeightBlack },
        { "Bold", UIFontWeightRegular },
        { "550", UIFontWeightRegular },
        { "heavy", UIFontWeightRegular },
        { "", UIFontWeightRegular },
        { std::nullopt, UIFontWeightRegular },
    };
    for (const auto& [name, weight] : cases)
        EXPECT_EQ(FontResolver::weightForName(name), weight) << name.value_or("(none)");
    auto black = FontResolver::font(std::nullopt, 10, "900");
    ASSERT_TRUE(black);
    EXPECT_EQ(black->weight(), UIFontWeightBlack);
}

TEST_F(FontResolverTest, TheMultiplierScalesTheSize)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Zero, negative and NaN multipliers leave the size as given, so 10 stays 10.
    const std::vector<std::pair<double, double>> cases { { 1, 10 }, { 1.5, 15 }, { 0.5, 5 }, { 0, 10 }, { -2, 10 }, { nan, 10 } };
    for (const auto& [multiplier, size] : cases) {
        auto font = FontResolver::font("DejaVu Sans", 10, "normal", multiplier);
        ASSERT_TRUE(font) << multiplier;
        EXPECT_DOUBLE_EQ(font->pointSize(), size) << multiplier;
    }
}

TEST_F(FontResolverTest, UnusableSizesGiveNoFont)
{
    for (double size : { 0.0, -12.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e9 })
        EXPECT_FALSE(FontResolver::font("DejaVu Sans", size, "normal")) << size;
    // The size limit applies after scaling: 600000 × 2 fails, while 3000 × 2 = 6000 passes.
    EXPECT_FALSE(FontResolver::font("DejaVu Sans", 600000, "normal", 2));
    EXPECT_TRUE(FontResolver::font("DejaVu Sans", 3000, "normal", 2));
}
