/*
 * Exercises measureText through __viewHelpers, and TextSizer directly. It covers the fixed result
 * for empty text and rounding up to a grid of three pixels per point after the 0.001 slack. It
 * covers the cap at maxWidth and how non-finite, zero and negative widths behave. It also covers
 * line counting, the user's text-size multiplier, family and weight, and option type errors. The
 * large texts and fonts are checked against expected sizes computed from DejaVu Sans advance
 * widths, and font sizes above the limit must be refused.
 */
#include "view-helpers/TextSizer.h"

#include "platform/foundation/Settings.h"
#include "platform/foundation/TestEnvironment.h"
#include "platform/graphics/UIFont.h"
#include "view-helpers/tests/ViewHelpersFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>

namespace {

// Too long for one line at any maxWidth up to 300 at 16 points, yet one line at 5000.
constexpr const char* kParagraph = "The quick brown fox jumps over the lazy dog while the cat watches from the window sill";

// The tests' screen has 3 pixels to the point.
double pixelCeiling(double points)
{
    // Rounds up to the next third of a point: 10.1 points is 30.3 pixels, ceiled to 31, giving
    // 10.333.
    return std::ceil(points * 3) / 3;
}

bool onPixelGrid(double points)
{
    // On the grid when the pixel count is whole, within 1e-9 to allow for floating-point error.
    return std::abs(points * 3 - std::round(points * 3)) < 1e-9;
}

class MeasureTextTest : public ViewHelpersFixture {
protected:
    // measureText with the options, given as a JavaScript object literal.
    Value measure(const std::string& options) { return run("__viewHelpers.measureText(" + options + ")"); }
    std::string measureAsJSON(const std::string& options) { return run("JSON.stringify(__viewHelpers.measureText(" + options + "))").asString(); }
    double field(const std::string& options, const char* key) { return measure(options)[key].asNumber(); }
    std::string errorOf(const std::string& call) { return run("attempt(() => __viewHelpers." + call + ")").asString(); }

    static std::string options(const std::string& text, double maxWidth, const std::string& more = "")
    {
        // toJSON quotes and escapes the text and writes maxWidth as a JavaScript number.
        return "{ text: " + Value(text).toJSON() + ", fontSize: 16, maxWidth: " + Value(maxWidth).toJSON() + more + " }";
    }
};

TEST_F(MeasureTextTest, EmptyTextGivesTheFixedResultWhateverTheFontSize)
{
    // Font size, a zero or NaN width and usePreciseWidth change nothing here, and lastLineWidth
    // appears even when it was not asked for.
    for (const char* options : {
             R"({ text: "", fontSize: 10, maxWidth: 300 })",
             R"({ text: "", fontSize: 48, maxWidth: 0, usePreciseWidth: true })",
             R"({ text: "", fontSize: 16, maxWidth: NaN, usePreciseWidth: false })",
         })
        EXPECT_EQ(measureAsJSON(options), R"({"height":14,"lastLineWidth":0,"lineCount":0,"width":0})") << options;
}

TEST_F(MeasureTextTest, OneLineMeasuresToThePixelGridAboveItsExactSize)
{
    const auto result = measure(options("Hello", 300, ", usePreciseWidth: true"));
    const double lastLineWidth = result["lastLineWidth"].asNumber();
    EXPECT_GT(lastLineWidth, 30);
    EXPECT_EQ(result["lineCount"], Value(1));
    // width and height add the sizer's 0.001 before rounding up, so they lie just above the exact
    // sizes.
    EXPECT_DOUBLE_EQ(result["width"].asNumber(), pixelCeiling(lastLineWidth + 0.001));
    EXPECT_DOUBLE_EQ(result["height"].asNumber(), pixelCeiling(UIFont::systemFontOfSize(16)->lineHeight() + 0.001));
}

TEST_F(MeasureTextTest, LastLineWidthOnlyWhenAsked)
{
    // Without usePreciseWidth, or with it false, the result has no lastLineWidth key.
    EXPECT_EQ(run("Object.keys(__viewHelpers.measureText(" + options("Hello", 300) + ")).join()"), Value("height,lineCount,width"));
    EXPECT_EQ(run("Object.keys(__viewHelpers.measureText(" + options("Hello", 300, ", usePreciseWidth: false") + ")).join()"), Value("height,lineCount,width"));
    EXPECT_EQ(run("Object.keys(__viewHelpers.measureText(" + options("Hello", 300, ", usePreciseWidth: true") + ")).join()"), Value("height,lastLineWidth,lineCount,width"));
}

TEST_F(MeasureTextTest, WidthIsNeverAboveMaxWidth)
{
    const double exact = field(options("Hello", 300, ", usePreciseWidth: true"), "lastLineWidth");
    // The text fits in its exact width, but its rounded width would not.
    const auto tight = measure(options("Hello", exact));
    EXPECT_EQ(tight["width"], Value(exact));
    EXPECT_EQ(tight["lineCount"], Value(1));

    // 37 and 150.5 lie off the grid of three pixels per point, yet the wrapped paragraph's width
    // is expected on the grid, within maxWidth, with a last line no wider than it.
    for (double maxWidth : { 37.0, 100.0, 150.5, 300.0 }) {
        const auto result = measure(options(kParagraph, maxWidth, ", usePreciseWidth: true"));
        EXPECT_LE(result["width"].asNumber(), maxWidth) << maxWidth;
        EXPECT_TRUE(onPixelGrid(result["width"].asNumber())) << maxWidth;
        EXPECT_TRUE(onPixelGrid(result["height"].asNumber())) << maxWidth;
        EXPECT_GT(result["lineCount"].asNumber(), 1) << maxWidth;
        EXPECT_LE(result["lastLineWidth"].asNumber(), result["width"].asNumber()) << maxWidth;
    }
}

TEST_F(MeasureTextTest, MaxWidthThatIsNotFiniteSetsNoLimit)
{
    // At 5000 points the paragraph is one line, the same result that NaN and both infinities give.
    const std::string unlimited = measureAsJSON(options(kParagraph, 5000));
    EXPECT_EQ(measure(options(kParagraph, 5000))["lineCount"], Value(1));
    for (const char* maxWidth : { "NaN", "Infinity", "-Infinity" }) {
        EXPECT_EQ(measureAsJSON("{ text: " + Value(kParagraph).toJSON() + ", fontSize: 16, maxWidth: " + maxWidth + " }"), unlimited)
            << maxWidth;
    }
}

TEST_F(MeasureTextTest, ZeroAndNegativeMaxWidthsAreUsedAsGiven)
{
    // Every letter takes a line of its own in a container without room.
    const auto zero = measure(options("abc", 0));
    // The used width, rounded up, is above 0, so maxWidth 0 itself is reported; likewise -5 comes
    // back as -5 while each letter still takes its own line.
    EXPECT_EQ(zero["width"], Value(0));
    EXPECT_EQ(zero["lineCount"], Value(3));
    EXPECT_DOUBLE_EQ(zero["height"].asNumber(), 3 * field(options("a", 300), "height"));

    const auto negative = measure(options("abc", -5));
    EXPECT_EQ(negative["width"], Value(-5));
    EXPECT_EQ(negative["lineCount"], Value(3));
}

TEST_F(MeasureTextTest, LineCountCountsOnlyLinesThatHoldText)
{
    const struct {
        const char* text;
        int lineCount;
        int heightInLines;
    } cases[] = {
        { "a", 1, 1 },
        { "a\n", 1, 2 },
        { "a\nb", 2, 2 },
        { "a\n\n", 2, 3 },
        { "\n", 1, 2 },
        { "a\r\nb", 2, 2 },
    };
    // lineCount counts lines that hold glyphs, while height also counts the empty line after a
    // final newline. "a\n" is one line two lines tall, "\n" alone counts the newline's own line,
    // and \r\n breaks only once. The tolerance is one pixel.
    const double lineHeight = field(options("a", 300), "height");
    for (const auto& c : cases) {
        const auto result = measure(options(c.text, 300));
        EXPECT_EQ(result["lineCount"], Value(c.lineCount)) << Value(c.text).toJSON();
        EXPECT_NEAR(result["height"].asNumber(), c.heightInLines * lineHeight, 1.0 / 3) << Value(c.text).toJSON();
    }
}

TEST_F(MeasureTextTest, TheUsersTextSizeMultiplierAppliesUnlessScalingIsOff)
{
    const std::string atDoubleSize = measureAsJSON(R"({ text: "Hello there", fontSize: 32, maxWidth: 1000, allowFontScaling: false })");
    const std::string atNormalSize = measureAsJSON(R"({ text: "Hello there", fontSize: 16, maxWidth: 1000, allowFontScaling: false })");
    ASSERT_NE(atDoubleSize, atNormalSize);

    Settings::shared().textSizeMultiplier = 2;
    // With the multiplier at 2, size 16 measures as 32 whether allowFontScaling is omitted or
    // true; false ignores the multiplier.
    EXPECT_EQ(measureAsJSON(R"({ text: "Hello there", fontSize: 16, maxWidth: 1000 })"), atDoubleSize);
    EXPECT_EQ(measureAsJSON(R"({ text: "Hello there", fontSize: 16, maxWidth: 1000, allowFontScaling: true })"), atDoubleSize);
    EXPECT_EQ(measureAsJSON(R"({ text: "Hello there", fontSize: 16, maxWidth: 1000, allowFontScaling: false })"), atNormalSize);
}

TEST_F(MeasureTextTest, FamilyAndWeightChooseTheFont)
{
    const double regular = field(options("Hello there", 1000, ", usePreciseWidth: true"), "lastLineWidth");
    // Bold measures wider than the default weight, and weight "400" measures the same as the
    // default.
    EXPECT_GT(field(options("Hello there", 1000, R"(, usePreciseWidth: true, weight: "bold")"), "lastLineWidth"), regular);
    EXPECT_EQ(field(options("Hello there", 1000, R"(, usePreciseWidth: true, weight: "400")"), "lastLineWidth"), regular);
    EXPECT_NE(field(options("Hello there", 1000, R"(, usePreciseWidth: true, fontFamily: "DejaVu Serif")"), "lastLineWidth"), regular);
    // A family that is not installed falls back to the default one.
    EXPECT_EQ(field(options("Hello there", 1000, R"(, usePreciseWidth: true, fontFamily: "No Such Family")"), "lastLineWidth"), regular);
}

TEST_F(MeasureTextTest, EmojiTakeTheirOwnWidthOnOneLine)
{
    const auto one = measure(options("😀", 300, ", usePreciseWidth: true"));
    const auto two = measure(options("😀😀", 300, ", usePreciseWidth: true"));
    EXPECT_EQ(one["lineCount"], Value(1));
    // One emoji has its own width beyond 10 points, and two measure twice that within 0.01.
    EXPECT_GT(one["lastLineWidth"].asNumber(), 10);
    EXPECT_NEAR(two["lastLineWidth"].asNumber(), 2 * one["lastLineWidth"].asNumber(), 0.01);
}

TEST_F(MeasureTextTest, BadOptionsRaiseTypeErrors)
{
    const struct {
        const char* call;
        const char* error;
    } cases[] = {
        { "measureText()", "TypeError: the options of measureText must be an object, not undefined" },
        { R"(measureText("Hello"))", "TypeError: the options of measureText must be an object, not string" },
        { "measureText({ fontSize: 16, maxWidth: 300 })", R"(TypeError: the option "text" of measureText must be a string, not undefined)" },
        { R"(measureText({ text: 5, fontSize: 16, maxWidth: 300 }))", R"(TypeError: the option "text" of measureText must be a string, not number)" },
        { R"(measureText({ text: "a", fontSize: "16", maxWidth: 300 }))", R"(TypeError: the option "fontSize" of measureText must be a number, not string)" },
        { R"(measureText({ text: "a", fontSize: 16 }))", R"(TypeError: the option "maxWidth" of measureText must be a number, not undefined)" },
        { R"(measureText({ text: "a", fontSize: 16, maxWidth: 300, allowFontScaling: "yes" }))", R"(TypeError: the option "allowFontScaling" of measureText must be a boolean, not string)" },
        { R"(measureText({ text: "a", fontSize: 16, maxWidth: 300, usePreciseWidth: 1 }))", R"(TypeError: the option "usePreciseWidth" of measureText must be a boolean, not number)" },
        { R"(measureText({ text: "a", fontSize: 16, maxWidth: 300, usePreciseWidth: undefined }))", R"(TypeError: the option "usePreciseWidth" of measureText must be a boolean, not undefined)" },
        { R"(measureText({ text: "a", fontSize: 16, maxWidth: 300, fontFamily: null }))", R"(TypeError: the option "fontFamily" of measureText must be a string, not null)" },
        { R"(measureText({ text: "a", fontSize: 16, maxWidth: 300, weight: 700 }))", R"(TypeError: the option "weight" of measureText must be a string, not number)" },
        { R"(measureText({ get text() { throw new RangeError("no text"); }, fontSize: 16, maxWidth: 300 }))", "RangeError: no text" },
    };
    // Errors name the option and the type received. An explicit undefined usePreciseWidth is
    // rejected though omitting it is allowed, fontFamily rejects null, and an exception from a
    // getter reaches the caller unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.call), c.error) << c.call;
}

TEST_F(MeasureTextTest, OptionsMayComeFromThePrototype)
{
    // Options are read through the prototype chain, not only from own properties.
    EXPECT_EQ(run(R"(__viewHelpers.measureText(Object.create({ text: "a", fontSize: 16, maxWidth: 300, usePreciseWidth: true })).lineCount)"), Value(1));
    EXPECT_EQ(run(R"("lastLineWidth" in __viewHelpers.measureText(Object.create({ text: "a", fontSize: 16, maxWidth: 300, usePreciseWidth: true })))"), Value(true));
}

// Lengths past 2^21 points, which Pango's 32-bit units cannot hold, and
// counts of lines that add up. A "w" of DejaVu Sans is 1675/2048 em, a space
// 651/2048 em, and "word", kerned, 5034/2048 em.
TEST_F(MeasureTextTest, HugeTextsAndFontsMeasureInFull)
{
    const double lineHeight = UIFont::systemFontOfSize(16)->lineHeight();
    struct Case {
        const char* name;
        const char* options;
        double width;
        double height;
        double lineCount;
    };
    // 50,000 × 16 × 5685/2048 is 2,220,703.125 points, and 700 × 4000 × 1675/2048 is
    // 2,290,039.0625, both past 2^21. At maxWidth 10000, three w of 3271.48 points fit in 9814.45
    // but four do not, so 700 letters take 234 lines. The 113,000 lines of "a\n" are 113,001 line
    // heights tall, the empty last line included.
    const Case cases[] = {
        { "one line of 50,000 words", R"({ text: "word ".repeat(50000), fontSize: 16, maxWidth: Infinity })",
            pixelCeiling(50000 * 16.0 * (5034 + 651) / 2048 + 0.001), pixelCeiling(lineHeight + 0.001), 1 },
        { "113,000 lines", R"({ text: "a\n".repeat(113000), fontSize: 16, maxWidth: 300 })",
            pixelCeiling(16.0 * 1255 / 2048 + 0.001), pixelCeiling(113001 * lineHeight + 0.001), 113000 },
        { "700 w at 4000 points", R"({ text: "w".repeat(700), fontSize: 4000, maxWidth: Infinity })",
            pixelCeiling(700 * 4000.0 * 1675 / 2048 + 0.001), pixelCeiling(UIFont::systemFontOfSize(4000)->lineHeight() + 0.001), 1 },
        { "700 w at 4000 points, three to a line", R"({ text: "w".repeat(700), fontSize: 4000, maxWidth: 10000 })",
            pixelCeiling(3 * 4000.0 * 1675 / 2048 + 0.001), pixelCeiling(234 * UIFont::systemFontOfSize(4000)->lineHeight() + 0.001), 234 },
    };
    for (const auto& c : cases) {
        const auto result = measure(c.options);
        EXPECT_DOUBLE_EQ(result["width"].asNumber(), c.width) << c.name;
        EXPECT_DOUBLE_EQ(result["height"].asNumber(), c.height) << c.name;
        EXPECT_EQ(result["lineCount"], Value(c.lineCount)) << c.name;
    }
}

TEST_F(MeasureTextTest, ManyLinesOfOneParagraphAddUp)
{
    // "word " 50,000 times in lines of as many words as fit, their spaces hanging.
    const double word = 16.0 * 5034 / 2048;
    const double space = 16.0 * 651 / 2048;
    const double maxWidth = 300;
    // word is 39.328125 points and space 5.0859375; a line's last space may hang past the width,
    // so (300 + space) / (word + space) is 6.87, giving six words a line. 50,000 words then take
    // 8334 lines, the last holding 2.
    const int wordsPerLine = static_cast<int>((maxWidth + space) / (word + space));
    const int lines = (50000 + wordsPerLine - 1) / wordsPerLine;
    ASSERT_GT(lines, 5000);
    const auto result = measure(R"({ text: "word ".repeat(50000), fontSize: 16, maxWidth: 300, usePreciseWidth: true })");
    EXPECT_EQ(result["lineCount"], Value(lines));
    EXPECT_DOUBLE_EQ(result["height"].asNumber(), pixelCeiling(lines * UIFont::systemFontOfSize(16)->lineHeight() + 0.001));
    // Six words and five spaces make 261.3984375 points, which rounds up to 261.667; the hanging
    // space is not counted.
    EXPECT_DOUBLE_EQ(result["width"].asNumber(), pixelCeiling(wordsPerLine * word + (wordsPerLine - 1) * space + 0.001));
    // The last line ends the text: its space is measured.
    const int lastWords = 50000 - (lines - 1) * wordsPerLine;
    EXPECT_NEAR(result["lastLineWidth"].asNumber(), lastWords * (word + space), 1e-9);
}

TEST_F(MeasureTextTest, FontSizesAboveTheLimitAreRefused)
{
    // At 100000 points one w is 81,787.109375 points wide; the limit of 1000000 itself is accepted
    // and measures ten times wider.
    const double big = field(R"({ text: "w", fontSize: 100000, maxWidth: Infinity, usePreciseWidth: true })", "lastLineWidth");
    EXPECT_DOUBLE_EQ(big, 100000.0 * 1675 / 2048);
    EXPECT_DOUBLE_EQ(field(R"({ text: "w", fontSize: 1000000, maxWidth: Infinity, usePreciseWidth: true })", "lastLineWidth"), 10 * big);

    // One point past the limit is refused as a RangeError, and so is Infinity even with empty
    // text. With the multiplier at 2, 600000 scales to 1200000 and the message adds the unscaled
    // size; with scaling off, the same size is measured.
    EXPECT_EQ(errorOf(R"(measureText({ text: "w", fontSize: 1000001, maxWidth: 300 }))"),
        "RangeError: the font size of measureText must be at most 1000000 points, not 1000001");
    EXPECT_EQ(errorOf(R"(measureText({ text: "", fontSize: Infinity, maxWidth: 300 }))"),
        "RangeError: the font size of measureText must be at most 1000000 points, not Infinity");
    Settings::shared().textSizeMultiplier = 2;
    EXPECT_EQ(errorOf(R"(measureText({ text: "w", fontSize: 600000, maxWidth: 300 }))"),
        "RangeError: the font size of measureText must be at most 1000000 points, not 1200000 (600000 at the user's text size)");
    EXPECT_EQ(measure(R"({ text: "w", fontSize: 600000, maxWidth: 300, allowFontScaling: false })")["lineCount"], Value(1));
}

// What no JavaScript caller can pass: a missing text, an unusable font size.
TEST(TextSizer, MissingTextGivesNothingAndAnUnusableFontTheEmptyResult)
{
    // TextSizer is called directly here, since only a direct call can pass a missing text, which
    // gives monostate.
    TestEnvironment env;
    const TextSizer sizer;
    auto measure = [&](std::optional<std::string> text, std::optional<double> width, double fontSize) {
        return sizer.measure(text, width, fontSize, PreciseWidth::Omitted, FontScaling::Allowed, std::nullopt, std::nullopt);
    };
    EXPECT_TRUE(std::holds_alternative<std::monostate>(measure(std::nullopt, 300, 16)));
    const Value::Dictionary empty { { "height", 14 }, { "lastLineWidth", 0 }, { "lineCount", 0 }, { "width", 0 } };
    // Zero, negative, NaN and negative-infinite sizes pass the limit check but give no font, so
    // each returns the fixed empty result.
    for (double fontSize : { 0.0, -3.0, std::nan(""), -HUGE_VAL })
        EXPECT_EQ(Value(std::get<Value::Dictionary>(measure("Hello", 300, fontSize))), Value(empty)) << fontSize;
    // A missing width measures the same as an infinite one.
    EXPECT_EQ(Value(std::get<Value::Dictionary>(measure("Hello", std::nullopt, 16))), Value(std::get<Value::Dictionary>(measure("Hello", HUGE_VAL, 16))));
}

} // namespace
