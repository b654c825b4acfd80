/*
 * Checks that ImageDecoder::decode turns PNG and JPEG bytes from encoded:: into images of the
 * right size and colours, and that it returns null for empty, foreign, truncated or over-cap
 * input. Each test keeps a table of cases and runs them through one loop, attaching the case name
 * to any failure.
 */
#include "platform/graphics/ImageDecoder.h"

#include "platform/graphics/tests/EncodedImages.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// 1 << 20 is 1,048,576 pixels, far above the 40 × 20 = 800 pixels of every test image, so only the
// cases that pass a smaller cap can hit it.
constexpr size_t kManyPixels = 1 << 20;

// Compares each channel on its own; any single channel off by 0.04 or more fails the whole colour.
bool near(const RGBAColor& a, const RGBAColor& b)
{
    constexpr double kTolerance = 0.04; // JPEG's loss, and 8-bit rounding
    return std::fabs(a.red - b.red) < kTolerance && std::fabs(a.green - b.green) < kTolerance
        && std::fabs(a.blue - b.blue) < kTolerance && std::fabs(a.alpha - b.alpha) < kTolerance;
}

} // namespace

TEST(ImageDecoder, DecodesPNGAndJPEGBytes)
{
    struct Case {
        const char* name;
        std::string bytes;
        double alpha;
    };
    // Every case is 40 by 20 pixels and expects red on the left and blue on the right. Only the
    // PNG alpha changes between cases; the JPEG variants differ in the colour space and ink
    // convention passed to encoded::jpeg.
    const Case cases[] = {
        { "an opaque PNG", encoded::png(40, 20), 1 },
        { "a translucent PNG", encoded::png(40, 20, 0.5), 0.5 },
        { "a JPEG", encoded::jpeg(40, 20), 1 },
        { "an Adobe CMYK JPEG", encoded::jpeg(40, 20, { JCS_CMYK, JCS_CMYK, encoded::Inks::AdobeInverted }), 1 },
        { "an Adobe YCCK JPEG", encoded::jpeg(40, 20, { JCS_CMYK, JCS_YCCK, encoded::Inks::AdobeInverted }), 1 },
        { "a plain CMYK JPEG", encoded::jpeg(40, 20, { JCS_CMYK, JCS_CMYK, encoded::Inks::Plain }), 1 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto image = ImageDecoder::decode(testCase.bytes, kManyPixels);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width(), 40u);
        EXPECT_EQ(image->height(), 20u);
        // Samples are taken well inside each half, at x = 5 and x = 35 on the middle row, so
        // pixels near the boundary between the colours are never read.
        EXPECT_PRED2(near, image->colorAt(5, 10), (RGBAColor { 1, 0, 0, testCase.alpha }));
        EXPECT_PRED2(near, image->colorAt(35, 10), (RGBAColor { 0, 0, 1, testCase.alpha }));
    }
}

TEST(ImageDecoder, RefusesOtherDamagedAndOversizedData)
{
    const std::string png = encoded::png(40, 20);
    const std::string jpeg = encoded::jpeg(40, 20);
    struct Case {
        const char* name;
        std::string bytes;
        size_t maximumPixels;
    };
    // The truncated cases cut the same valid files that the previous test decodes, so each failure
    // can only come from the missing bytes.
    const Case cases[] = {
        { "nothing", "", kManyPixels },
        { "text", "<html>not an image</html>", kManyPixels },
        { "a PNG signature alone", png.substr(0, 8), kManyPixels },
        { "a truncated PNG", png.substr(0, png.size() / 2), kManyPixels },
        { "a truncated JPEG", jpeg.substr(0, jpeg.size() / 2), kManyPixels },
        { "a JPEG header alone", jpeg.substr(0, 20), kManyPixels },
        { "a PNG over the pixel cap", png, 799 },
        { "a JPEG over the pixel cap", jpeg, 799 },
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(ImageDecoder::decode(testCase.bytes, testCase.maximumPixels), nullptr) << testCase.name;
    // 40 × 20 = 800 pixels, so a cap of 799 refuses both files while 800 accepts the PNG. The cap
    // is inclusive.
    EXPECT_NE(ImageDecoder::decode(png, 800), nullptr) << "at the cap";
}
