/*
 * Checks CGImage, a wrapper around an ARGB32 Cairo image surface. The tests cover which surfaces
 * create accepts, how colorAt reads pixels back, and how cropping turns a rect into whole pixels.
 * makeGradient encodes each pixel's position in its colour, so a crop can be checked by the
 * colours of its corners alone.
 */
#include "platform/graphics/CGImage.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <limits>

namespace {

// A 10 × 6 image whose pixel (x, y) is opaque with red x/255 and green y/255.
std::shared_ptr<CGImage> makeGradient()
{
    // In ARGB32 each pixel is one native-endian 32-bit word, with alpha in the top byte, then red,
    // then green. The stride is given in bytes and may be longer than the row, so it is divided by
    // 4 to index words.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 10, 6);
    auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface));
    const int stride = cairo_image_surface_get_stride(surface) / 4;
    for (uint32_t y = 0; y < 6; ++y)
        for (uint32_t x = 0; x < 10; ++x)
            data[y * stride + x] = 0xff000000u | (x << 16) | (y << 8);
    // Writes made straight into the data must be reported to Cairo before the surface is used.
    cairo_surface_mark_dirty(surface);
    auto image = CGImage::create(surface);
    // Once the caller's reference is dropped here, the image holds the only one, as the first test
    // checks.
    cairo_surface_destroy(surface);
    return image;
}

void expectPixel(const CGImage& image, size_t x, size_t y, unsigned red, unsigned green)
{
    const RGBAColor color = image.colorAt(x, y);
    EXPECT_EQ(color, (RGBAColor { red / 255.0, green / 255.0, 0, 1 })) << x << ", " << y;
}

} // namespace

TEST(CGImage, HoldsAnARGBSurfaceAndRefusesOthers)
{
    auto image = makeGradient();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 10u);
    EXPECT_EQ(image->height(), 6u);
    EXPECT_EQ(cairo_surface_get_reference_count(image->surface()), 1u);

    EXPECT_FALSE(CGImage::create(nullptr));
    // A negative width gives Cairo's error surface rather than null.
    cairo_surface_t* broken = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, -1, 4);
    EXPECT_FALSE(CGImage::create(broken));
    cairo_surface_destroy(broken);
    // A8 holds alpha only, so it is refused even though the surface is valid.
    cairo_surface_t* alphaOnly = cairo_image_surface_create(CAIRO_FORMAT_A8, 4, 4);
    EXPECT_FALSE(CGImage::create(alphaOnly));
    cairo_surface_destroy(alphaOnly);
}

TEST(CGImage, ColoursAreReadUnpremultiplied)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 1);
    cairo_t* cairo = cairo_create(surface);
    // Cairo stores this colour premultiplied. colorAt divides by alpha, and the 0.01 tolerance
    // absorbs the 8-bit rounding of both steps.
    cairo_set_source_rgba(cairo, 1, 0.6, 0, 0.5);
    cairo_paint(cairo);
    cairo_destroy(cairo);
    auto image = CGImage::create(surface);
    cairo_surface_destroy(surface);

    const RGBAColor color = image->colorAt(1, 0);
    EXPECT_NEAR(color.red, 1, 0.01);
    EXPECT_NEAR(color.green, 0.6, 0.01);
    EXPECT_NEAR(color.alpha, 0.5, 0.01);
    // x 2 is past the 2-pixel width, and it reads as clear black.
    EXPECT_EQ(image->colorAt(2, 0), (RGBAColor { 0, 0, 0, 0 }));
}

TEST(CGImage, CroppingTakesTheIntegralRectWithinTheImage)
{
    auto image = makeGradient();
    struct Case {
        const char* name;
        CGRect rect;
        CGRect expected; // in the image's pixels; an empty one means no image
    };
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // Fractions grow outwards: x 2.5 to 4.5 becomes 2 to 5, and y 1.2 to 3.7 becomes 1 to 4. A
    // negative size is standardised first, so (5, 5, −2, −3) is (3, 2, 2, 3). A rect past the edge
    // or of zero size gives no image.
    const Case cases[] = {
        { "inside", CGRectMake(2, 1, 3, 4), CGRectMake(2, 1, 3, 4) },
        { "fractions grow outwards", CGRectMake(2.5, 1.2, 2, 2.5), CGRectMake(2, 1, 3, 3) },
        { "the last band is narrower", CGRectMake(8, 0, 4, 6), CGRectMake(8, 0, 2, 6) },
        { "negative size", CGRectMake(5, 5, -2, -3), CGRectMake(3, 2, 2, 3) },
        { "past the edge", CGRectMake(10, 0, 4, 6), CGRectZero },
        { "empty", CGRectMake(1, 1, 0, 3), CGRectZero },
        { "not finite", CGRectMake(kNaN, 0, 2, 2), CGRectZero },
        { "infinite", CGRectMake(0, 0, kInfinity, 2), CGRectZero },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto cropped = image->cropping(c.rect);
        if (CGRectIsEmpty(c.expected)) {
            EXPECT_FALSE(cropped);
            continue;
        }
        ASSERT_TRUE(cropped);
        EXPECT_EQ(cropped->width(), static_cast<size_t>(c.expected.size.width));
        EXPECT_EQ(cropped->height(), static_cast<size_t>(c.expected.size.height));
        const auto left = static_cast<unsigned>(c.expected.origin.x), top = static_cast<unsigned>(c.expected.origin.y);
        // Thanks to the gradient, each corner colour of the crop equals its source coordinates
        // over 255.
        expectPixel(*cropped, 0, 0, left, top);
        expectPixel(*cropped, cropped->width() - 1, cropped->height() - 1,
            left + static_cast<unsigned>(cropped->width()) - 1, top + static_cast<unsigned>(cropped->height()) - 1);
    }
}
