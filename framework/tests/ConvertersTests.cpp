/*
 * Tests the converters that turn loosely typed bridge values into colours, strings, dictionary
 * arrays, booleans, keyboard types and images. Most tests are tables that pair an input Value with
 * the expected result, where an empty optional or a null pointer means the converter must refuse
 * that input. Each table is looped over with the input echoed as JSON for failure messages. Colour
 * channels are compared as fractions within 1e-9, so byte values are written as multiples of k.
 * The image tests build a throwaway folder of PNG files, point the shared bundle URL at it, and
 * resolve both direct paths and packaged assets against that folder.
 */
#include "framework/Converters.h"

#include "framework/tests/TestSupport.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/TestEnvironment.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace {

// One row of the colour table: a bridge value and the channels it should convert to.
struct ColorCase {
    Value input;
    // Red, green, blue and alpha, each 0...1; none when no colour is expected.
    std::optional<std::array<double, 4>> expected;
};

// One 8-bit channel step as a fraction, so a byte b is written b * k; for example 128 * k is about
// 0.50196, the alpha carried by a 0x80 byte.
constexpr double k = 1.0 / 255;

// Renders a converted colour through its stream operator for assertion messages, or "none" when
// the conversion gave nothing.
std::string describe(const std::optional<UIColor>& color)
{
    if (!color)
        return "none";
    std::ostringstream out;
    out << *color;
    return out.str();
}

} // namespace

TEST(ColorConverter, ReadsNumbersNamesHexAndFunctions)
{
    TestEnvironment env;
    // Worked numeric example: 0x80ff0000 splits into alpha 0x80, red 0xff, green 0 and blue 0,
    // giving (1, 0, 0, 128 * k). -16777216 has the same 32 bits as 0xff000000, which is opaque
    // black. Numbers below -2^31 or above 2^32 - 1, with a fraction, or not finite give no colour.
    // For hex, the table accepts 3, 4, 6 and 8 digits after #, and refuses 5 digits or a missing
    // #. Functional forms clamp out-of-range channels instead of refusing them. For hsl(120 60%
    // 70% / 25%), the chroma is (1 - |2 * 0.7 - 1|) * 0.6 = 0.36, so 0.7 ± 0.18 gives 0.52 and
    // 0.88.
    const std::vector<ColorCase> cases {
        // Processed numbers: 0xAARRGGBB unsigned, or the same bits signed.
        { 4278255360.0, { { 0, 1, 0, 1 } } },
        { 0x80ff0000u, { { 1, 0, 0, 128 * k } } },
        { 0x00000000, { { 0, 0, 0, 0 } } },
        { 0x7f123456, { { 0x12 * k, 0x34 * k, 0x56 * k, 0x7f * k } } },
        { -16777216, { { 0, 0, 0, 1 } } },
        { -1, { { 1, 1, 1, 1 } } },
        { -2147483648.0, { { 0, 0, 0, 128 * k } } },
        { 4294967295.0, { { 1, 1, 1, 1 } } },
        { 4294967296.0, std::nullopt },
        { -2147483649.0, std::nullopt },
        { 0.5, std::nullopt },
        { std::numeric_limits<double>::quiet_NaN(), std::nullopt },
        { std::numeric_limits<double>::infinity(), std::nullopt },
        // Names, in any case and with surrounding space.
        { "red", { { 1, 0, 0, 1 } } },
        { " Red ", { { 1, 0, 0, 1 } } },
        { "rebeccapurple", { { 0x66 * k, 0x33 * k, 0x99 * k, 1 } } },
        { "aliceblue", { { 0xf0 * k, 0xf8 * k, 1, 1 } } },
        { "yellowgreen", { { 0x9a * k, 0xcd * k, 0x32 * k, 1 } } },
        { "grey", { { 128 * k, 128 * k, 128 * k, 1 } } },
        { "transparent", { { 0, 0, 0, 0 } } },
        { "redd", std::nullopt },
        { "", std::nullopt },
        // Hex.
        { "#f00", { { 1, 0, 0, 1 } } },
        { "#F00A", { { 1, 0, 0, 0xaa * k } } },
        { "#00ff00", { { 0, 1, 0, 1 } } },
        { "#123456", { { 0x12 * k, 0x34 * k, 0x56 * k, 1 } } },
        { "#ff000080", { { 1, 0, 0, 128 * k } } },
        { "#fffff", std::nullopt },
        { "#ggg", std::nullopt },
        { "#", std::nullopt },
        { "ff0000", std::nullopt },
        // rgb() and rgba(), comma and space forms.
        { "rgb(255, 0, 0)", { { 1, 0, 0, 1 } } },
        { "rgba(0, 0, 255, 0.5)", { { 0, 0, 1, 0.5 } } },
        { "RGBA(0,0,255,50%)", { { 0, 0, 1, 0.5 } } },
        { "rgba(255, 0, 0)", { { 1, 0, 0, 1 } } },
        { "rgb(0 51 255 / 25%)", { { 0, 0.2, 1, 0.25 } } },
        { "rgb(100%, 0%, 50%)", { { 1, 0, 0.5, 1 } } },
        { "rgb(300, -5, 0)", { { 1, 0, 0, 1 } } },
        { "rgba(0, 0, 0, 2)", { { 0, 0, 0, 1 } } },
        { "rgb(1.5e2, 0, 0)", { { 150 * k, 0, 0, 1 } } },
        { "rgb(255, 0)", std::nullopt },
        { "rgb(255, 0, 0, 1, 1)", std::nullopt },
        { "rgb(255 0 0 0.5)", std::nullopt },
        { "rgb(255, 0 0)", std::nullopt },
        { "rgba(255, 0, 0,)", std::nullopt },
        { "rgb(255, 0, 0", std::nullopt },
        { "rgb(red, 0, 0)", std::nullopt },
        { "rgb(0x10, 0, 0)", std::nullopt },
        { "rgb(inf, 0, 0)", std::nullopt },
        { "rgb(1 2 3 / 0.5 / 1)", std::nullopt },
        { "cmyk(0, 0, 0, 0)", std::nullopt },
        // hsl() and hsla().
        { "hsl(0, 100%, 50%)", { { 1, 0, 0, 1 } } },
        { "hsl(120, 100%, 50%)", { { 0, 1, 0, 1 } } },
        { "hsla(240, 100%, 50%, 0.5)", { { 0, 0, 1, 0.5 } } },
        { "hsl(-120deg, 100%, 50%)", { { 0, 0, 1, 1 } } },
        { "hsl(0.5turn 100% 50%)", { { 0, 1, 1, 1 } } },
        { "hsl(120 60% 70% / 25%)", { { 0.52, 0.88, 0.52, 0.25 } } },
        { "hsl(0, 0%, 100%)", { { 1, 1, 1, 1 } } },
        { "hsl(0, 100%)", std::nullopt },
        { "hsl(10px, 100%, 50%)", std::nullopt },
        // Values of other types.
        { Value(), std::nullopt },
        { nullptr, std::nullopt },
        { true, std::nullopt },
        { Value::Array { 255, 0, 0 }, std::nullopt },
        { Value::Dictionary { { "r", 1 } }, std::nullopt },
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input.toJSON());
        auto color = ColorConverter::color(input);
        // Presence is asserted rather than expected, so a colour that is missing or unexpected
        // ends the test before the expected channels are dereferenced.
        ASSERT_EQ(color.has_value(), expected.has_value()) << describe(color);
        // A correctly refused input has no channels to compare.
        if (!color)
            continue;
        EXPECT_NEAR(color->red(), (*expected)[0], 1e-9);
        EXPECT_NEAR(color->green(), (*expected)[1], 1e-9);
        EXPECT_NEAR(color->blue(), (*expected)[2], 1e-9);
        EXPECT_NEAR(color->alpha(), (*expected)[3], 1e-9);
    }
}

// Unreadable entries such as "garbage" and null are skipped without failing the whole array, and
// the order of the rest is kept. Only a non-array gives no result, while an empty array gives an
// empty vector.
TEST(ColorConverter, ArraysKeepReadableColoursInOrder)
{
    TestEnvironment env;
    // 0xff0000ff reads as alpha 0xff, red 0, green 0 and blue 0xff, which is why the second
    // expected colour is opaque blue.
    auto colors = ColorConverter::colors(Value::Array { "red", "garbage", 0xff0000ffu, nullptr, "#00ff00" });
    ASSERT_TRUE(colors);
    EXPECT_EQ(*colors, (std::vector { UIColor::colorWithRed(1, 0, 0, 1), UIColor::colorWithRed(0, 0, 1, 1), UIColor::colorWithRed(0, 1, 0, 1) }));

    EXPECT_EQ(ColorConverter::colors(Value::Array {}), std::vector<UIColor> {});
    EXPECT_FALSE(ColorConverter::colors(nullptr));
    EXPECT_FALSE(ColorConverter::colors(Value()));
    EXPECT_FALSE(ColorConverter::colors("red"));
}

TEST(Converters, Strings)
{
    TestEnvironment env;
    // Numbers print as JavaScript's String(number) would: -0 as "0", values below 1e21 in full,
    // exponent form from 1e21 up and below 1e-6, the shortest round-trip digits as in
    // 0.30000000000000004, and NaN and the infinities by name. Values that are neither strings nor
    // numbers give nothing.
    const std::vector<std::pair<Value, std::optional<std::string>>> cases {
        { "https://brindlow.app", "https://brindlow.app" },
        { "", "" },
        { 3, "3" },
        { -0.0, "0" },
        { 0.5, "0.5" },
        { 1234567890123.0, "1234567890123" },
        { 1234567, "1234567" },
        { 1e6, "1000000" },
        { -2.5, "-2.5" },
        { 1e21, "1e+21" },
        { 1.5e300, "1.5e+300" },
        { 123456789012345680000.0, "123456789012345680000" },
        { 0.000001, "0.000001" },
        { 1.5e-7, "1.5e-7" },
        { 5e-324, "5e-324" },
        { 0.1 + 0.2, "0.30000000000000004" },
        { std::numeric_limits<double>::quiet_NaN(), "NaN" },
        { -std::numeric_limits<double>::infinity(), "-Infinity" },
        { Value(), std::nullopt },
        { nullptr, std::nullopt },
        { true, std::nullopt },
        { Value::Array { "a" }, std::nullopt },
        { Value::Dictionary { { "a", "b" } }, std::nullopt },
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(Converters::string(input), expected) << input.toJSON();
}

TEST(Converters, DictionaryArrays)
{
    TestEnvironment env;
    const Value::Dictionary first { { "id", "ok" }, { "text", "OK" } };
    const Value::Dictionary second { { "id", "cancel" } };
    // An array converts only when every element is a dictionary. A single string or null element
    // fails the whole conversion, unlike ColorConverter::colors, which skips bad entries.
    EXPECT_EQ(Converters::dictionaryArray(Value::Array { first, second }), (std::vector { first, second }));
    EXPECT_EQ(Converters::dictionaryArray(Value::Array {}), std::vector<Value::Dictionary> {});
    EXPECT_FALSE(Converters::dictionaryArray(Value::Array { first, "second" }));
    EXPECT_FALSE(Converters::dictionaryArray(Value::Array { first, nullptr }));
    EXPECT_FALSE(Converters::dictionaryArray(Value(first)));
    EXPECT_FALSE(Converters::dictionaryArray(nullptr));
    EXPECT_FALSE(Converters::dictionaryArray(Value()));
}

TEST(Converters, Booleans)
{
    TestEnvironment env;
    // Only booleans and numbers convert. A number is true when it is non-zero and not NaN, so -0.5
    // gives true and NaN gives false. Strings, even "true", give nothing.
    const std::vector<std::pair<Value, std::optional<bool>>> cases {
        { true, true },
        { false, false },
        { 1, true },
        { -0.5, true },
        { 0, false },
        { std::numeric_limits<double>::quiet_NaN(), false },
        { "true", std::nullopt },
        { "false", std::nullopt },
        { "", std::nullopt },
        { nullptr, std::nullopt },
        { Value(), std::nullopt },
        { Value::Array {}, std::nullopt },
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(Converters::boolean(input), expected) << input.toJSON();
}

TEST(Converters, KeyboardTypes)
{
    TestEnvironment env;
    // Names must match exactly, case included. Unknown names and non-strings fall back to Default
    // instead of failing, and "visible-password" also maps to ASCIICapable.
    const std::vector<std::pair<Value, UIKeyboardType>> cases {
        { "default", UIKeyboardType::Default },
        { "numeric", UIKeyboardType::NumbersAndPunctuation },
        { "number-pad", UIKeyboardType::NumberPad },
        { "decimal-pad", UIKeyboardType::DecimalPad },
        { "email-address", UIKeyboardType::EmailAddress },
        { "phone-pad", UIKeyboardType::PhonePad },
        { "url", UIKeyboardType::URL },
        { "ascii-capable", UIKeyboardType::ASCIICapable },
        { "web-search", UIKeyboardType::WebSearch },
        { "name-phone-pad", UIKeyboardType::NamePhonePad },
        { "twitter", UIKeyboardType::Twitter },
        { "visible-password", UIKeyboardType::ASCIICapable },
        { "Email-Address", UIKeyboardType::Default },
        { "numbers", UIKeyboardType::Default },
        { 7, UIKeyboardType::Default },
        { nullptr, UIKeyboardType::Default },
        { Value(), UIKeyboardType::Default },
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(Converters::keyboardType(input), expected) << input.toJSON();
}

namespace {

// Images on disk beside a bundle file, with the bundle set as the current one.
class ImageConverterTest : public testing::Test {
protected:
    // Each test gets its own folder, named from the process id and a running counter, so
    // successive tests and concurrent runs don't share files.
    void SetUp() override
    {
        static int s_count = 0;
        m_folder = std::filesystem::temp_directory_path() / ("vorn-image-converter-" + std::to_string(getpid()) + "-" + std::to_string(++s_count));
        std::filesystem::create_directories(m_folder / "assets" / "images");
        writePNG(m_folder / "wide.png", 60, 30);
        writePNG(m_folder / "assets" / "icon.png", 16, 16);
        writePNG(m_folder / "assets" / "images" / "star.png", 8, 4);
        // The file has a .png name but text content, which shows that the extension alone does not
        // make a readable image.
        std::ofstream(m_folder / "notes.png") << "not a picture";
        // The bundle file itself is never written; the tests rely only on the folder that holds
        // it, whose assets subfolder holds the packaged images.
        Settings::shared().bundleURL = "file://" + (m_folder / "main.jsbundle").string();
    }

    void TearDown() override
    {
        // gtest calls TearDown after a failed test too, so the folder is removed either way.
        std::filesystem::remove_all(m_folder);
    }

    // Writes a blank ARGB image of the given pixel size, which is all that the size checks read.
    static void writePNG(const std::filesystem::path& path, int width, int height)
    {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        ASSERT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(surface);
    }

    std::string path(const std::string& name) const { return (m_folder / name).string(); }

    TestEnvironment env;
    std::filesystem::path m_folder;
};

// One row of the image table.
struct ImageCase {
    Value source;
    // Size in points and scale; none when no image is expected.
    std::optional<std::array<double, 3>> expected;
};

} // namespace

TEST_F(ImageConverterTest, ReadsPathsURLsAndSourceDictionaries)
{
    const std::string wide = path("wide.png");
    // Point size is pixel size divided by scale, so 60×30 at scale 3 gives 20×10. Without a scale,
    // a given width or height sets the scale as the ratio of pixels to points: width 20 with
    // height 10 gives scale 3, and height 15 alone gives 2. When a scale is also given, the scale
    // wins, so scale 2 with width 60 still gives 30×15. A scale of 0 and a string width are
    // ignored, leaving 60×30 at scale 1. Packaged names resolve under assets with or without .png.
    // A packaged name is refused when it climbs out of that folder, when it is an absolute path,
    // or when __packager_asset is not true.
    const std::vector<ImageCase> cases {
        { wide, { { 60, 30, 1 } } },
        { "file://" + wide, { { 60, 30, 1 } } },
        { Value::Dictionary { { "uri", wide } }, { { 60, 30, 1 } } },
        { Value::Dictionary { { "uri", wide }, { "scale", 3 } }, { { 20, 10, 3 } } },
        { Value::Dictionary { { "uri", wide }, { "scale", 2 }, { "width", 60 } }, { { 30, 15, 2 } } },
        { Value::Dictionary { { "uri", wide }, { "width", 20 }, { "height", 10 } }, { { 20, 10, 3 } } },
        { Value::Dictionary { { "uri", wide }, { "height", 15 } }, { { 30, 15, 2 } } },
        { Value::Dictionary { { "uri", wide }, { "scale", 0 }, { "width", "20" } }, { { 60, 30, 1 } } },
        // Packaged with the bundle.
        { Value::Dictionary { { "__packager_asset", true }, { "uri", "icon" } }, { { 16, 16, 1 } } },
        { Value::Dictionary { { "__packager_asset", true }, { "uri", "icon.png" } }, { { 16, 16, 1 } } },
        { Value::Dictionary { { "__packager_asset", true }, { "uri", "images/star" } }, { { 8, 4, 1 } } },
        { Value::Dictionary { { "__packager_asset", true }, { "uri", "icon" }, { "scale", 2 } }, { { 8, 8, 2 } } },
        { Value::Dictionary { { "__packager_asset", true }, { "uri", "../wide" } }, std::nullopt },
        { Value::Dictionary { { "__packager_asset", true }, { "uri", "images/../../wide" } }, std::nullopt },
        { Value::Dictionary { { "__packager_asset", true }, { "uri", wide } }, std::nullopt },
        { Value::Dictionary { { "__packager_asset", true }, { "uri", "missing" } }, std::nullopt },
        { Value::Dictionary { { "__packager_asset", false }, { "uri", "icon" } }, std::nullopt },
        { Value::Dictionary { { "uri", "icon" } }, std::nullopt },
        // Nothing that can be read here.
        { path("missing.png"), std::nullopt },
        { path("notes.png"), std::nullopt },
        { "https://brindlow.app/star.png", std::nullopt },
        { "data:image/png;base64,iVBORw0KGgo=", std::nullopt },
        { "", std::nullopt },
        { Value::Dictionary {}, std::nullopt },
        { Value::Dictionary { { "uri", 5 } }, std::nullopt },
        { 5, std::nullopt },
        { nullptr, std::nullopt },
        { Value(), std::nullopt },
        { Value::Array { wide }, std::nullopt },
    };
    for (const auto& [source, expected] : cases) {
        SCOPED_TRACE(source.toJSON());
        auto image = ImageConverter::image(source);
        // Presence is asserted so that no expectation is read from an empty optional.
        ASSERT_EQ(image != nullptr, expected.has_value());
        if (!image)
            continue;
        EXPECT_DOUBLE_EQ(image->size().width, (*expected)[0]);
        EXPECT_DOUBLE_EQ(image->size().height, (*expected)[1]);
        EXPECT_DOUBLE_EQ(image->scale(), (*expected)[2]);
    }
}

TEST_F(ImageConverterTest, ImagesRememberTheirFile)
{
    auto image = ImageConverter::image(Value::Dictionary { { "uri", path("wide.png") }, { "scale", 3 } });
    ASSERT_TRUE(image);
    EXPECT_EQ(image->sourceURL(), "file://" + path("wide.png"));
    auto packaged = ImageConverter::image(Value::Dictionary { { "__packager_asset", true }, { "uri", "icon" } });
    ASSERT_TRUE(packaged);
    EXPECT_EQ(packaged->sourceURL(), "file://" + path("assets/icon.png"));
}

TEST_F(ImageConverterTest, PackagedImagesNeedABundleOnThisMachine)
{
    // With a local bundle URL, the asset folder is the bundle's folder plus assets, given as a
    // plain path.
    EXPECT_EQ(ImageConverter::packagedAssetFolder(), path("assets"));
    // A remote bundle URL leaves no local folder, so the folder comes back empty and packaged
    // lookups fail.
    Settings::shared().bundleURL = "https://updates.brindlow.app/main.jsbundle";
    EXPECT_EQ(ImageConverter::packagedAssetFolder(), "");
    EXPECT_FALSE(ImageConverter::image(Value::Dictionary { { "__packager_asset", true }, { "uri", "icon" } }));
    // Without a bundle URL the sample bundle kept with the sources is the bundle.
    Settings::shared().bundleURL = "";
    const std::string sample = Settings::sampleBundleURL();
    EXPECT_EQ("file://" + ImageConverter::packagedAssetFolder(), sample.substr(0, sample.rfind('/')) + "/assets");
}
