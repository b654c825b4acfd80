/*
 * Exercises CGContext bitmaps by drawing into one and then reading pixels back from a makeImage
 * snapshot with colorAt. The cases pin down the size limits, how points scale to pixels with the
 * origin at the top left, what the saved state carries, that snapshots ignore later drawing, which
 * way drawImage orients an image, how alpha masks clip, and how singular matrices are handled.
 */
#include "platform/graphics/CGContext.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr RGBAColor kRed { 1, 0, 0, 1 };
constexpr RGBAColor kBlue { 0, 0, 1, 1 };
constexpr RGBAColor kClear { 0, 0, 0, 0 };

} // namespace

// The budget counts scaled pixels. 8001 × 8000 is one row over 8000 × 8000, and 3000 × 3000 at
// scale 3 becomes 9000 × 9000, or 81 million. The 100000 × 1 case is within the budget and is
// refused for its width alone.
TEST(CGContext, BitmapsAreRefusedForUnusableSizesAndScales)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        CGSize size;
        double scale;
    };
    const Case cases[] = {
        { "zero width", { 0, 10 }, 1 },
        { "negative height", { 10, -1 }, 1 },
        { "NaN size", { kNaN, 10 }, 1 },
        { "infinite size", { kInfinity, 10 }, 1 },
        { "zero scale", { 10, 10 }, 0 },
        { "negative scale", { 10, 10 }, -2 },
        { "NaN scale", { 10, 10 }, kNaN },
        { "over the pixel budget", { 8001, 8000 }, 1 },
        { "over the budget through the scale", { 3000, 3000 }, 3 },
        { "wider than Cairo draws", { 100000, 1 }, 1 },
    };
    for (const auto& c : cases)
        EXPECT_FALSE(CGContext::createBitmap(c.size, c.scale, CGContext::Opaque::No)) << c.name;

    // Exactly 64 million pixels is still accepted.
    auto atBudget = CGContext::createBitmap({ 8000, 8000 }, 1, CGContext::Opaque::No);
    EXPECT_TRUE(atBudget);
}

TEST(CGContext, DrawsInPointsWithTheOriginAtTheTopLeft)
{
    // The width of 20.4 pixels rounds up to 21, as the image shows, while size() keeps the points
    // asked for.
    auto context = CGContext::createBitmap({ 10.2, 5 }, 2, CGContext::Opaque::No);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->size(), CGSizeMake(10.2, 5));
    EXPECT_EQ(context->scale(), 2);
    context->setFillColor(kRed);
    context->fillRect(CGRectMake(0, 0, 2, 1));
    context->saveGState();
    context->translateBy(5, 2);
    context->scaleBy(2, 2);
    // Under this transform the clip spans points x 5 to 7, and the blue fill spans x 5 to 11 and y
    // 2 to 4. Blue therefore lands only on pixels 10 to 13 across and 4 to 7 down.
    context->clipToRect(CGRectMake(0, 0, 1, 10));
    context->setFillColor(kBlue);
    context->fillRect(CGRectMake(0, 0, 3, 1));
    context->restoreGState();
    context->fillRect(CGRectMake(9, 4, 1, 1)); // the colour is part of the saved state: red again

    auto image = context->makeImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 21u);
    EXPECT_EQ(image->height(), 10u);
    // The first red fill spans points 0 to 2 across and 0 to 1 down, which is pixels x 0 to 3.
    EXPECT_EQ(image->colorAt(3, 1), kRed);
    EXPECT_EQ(image->colorAt(4, 1), kClear);
    EXPECT_EQ(image->colorAt(4, 0), kClear);
    EXPECT_EQ(image->colorAt(13, 7), kBlue); // (6.5, 3.5) points: inside the clip
    EXPECT_EQ(image->colorAt(14, 5), kClear); // (7, 2.5) points: clipped away
    EXPECT_EQ(image->colorAt(19, 9), kRed);
}

TEST(CGContext, ImagesAreCopiesAndOpaqueContextsStartBlack)
{
    auto opaque = CGContext::createBitmap({ 4, 4 }, 1, CGContext::Opaque::Yes);
    auto before = opaque->makeImage();
    EXPECT_EQ(before->colorAt(2, 2), (RGBAColor { 0, 0, 0, 1 }));
    opaque->setFillColor(kRed);
    opaque->fillRect(CGRectMake(0, 0, 4, 4));
    // The snapshot taken before the fill still reads black.
    EXPECT_EQ(before->colorAt(2, 2), (RGBAColor { 0, 0, 0, 1 }));
    EXPECT_EQ(opaque->makeImage()->colorAt(2, 2), kRed);
}

// Red over blue, 2 x 2.
std::shared_ptr<CGImage> redOverBlue()
{
    // Red fills pixel row 0, the top row, and blue fills row 1.
    auto source = CGContext::createBitmap({ 2, 2 }, 1, CGContext::Opaque::No);
    source->setFillColor(kRed);
    source->fillRect(CGRectMake(0, 0, 2, 1));
    source->setFillColor(kBlue);
    source->fillRect(CGRectMake(0, 1, 2, 1));
    return source->makeImage();
}

TEST(CGContext, ImagesDrawBottomRowFirstSoAFlippedContextShowsThemUpright)
{
    const auto image = redOverBlue();
    auto context = CGContext::createBitmap({ 20, 20 }, 1, CGContext::Opaque::No);
    context->drawImage(CGRectMake(10, 0, 10, 20), *image);
    auto drawn = context->makeImage();
    // Unflipped, the image's first row lands at the bottom of the rect, so red shows at y 18 and
    // blue at y 2.
    EXPECT_EQ(drawn->colorAt(15, 2), kBlue);
    EXPECT_EQ(drawn->colorAt(15, 18), kRed);
    EXPECT_EQ(drawn->colorAt(5, 2), kClear);

    auto flipped = CGContext::createBitmap({ 20, 20 }, 1, CGContext::Opaque::No);
    // With y mapped to 20 − y, red comes out on top.
    flipped->translateBy(0, 20);
    flipped->scaleBy(1, -1);
    flipped->drawImage(CGRectMake(0, 0, 10, 20), *image);
    drawn = flipped->makeImage();
    EXPECT_EQ(drawn->colorAt(5, 2), kRed);
    EXPECT_EQ(drawn->colorAt(5, 18), kBlue);
}

TEST(CGContext, AMaskLetsDrawingThroughByItsAlphaUntilTheStateIsRestored)
{
    // Opaque on the left half, clear on the right.
    auto maskSource = CGContext::createBitmap({ 4, 4 }, 1, CGContext::Opaque::No);
    maskSource->setFillColor(kRed);
    maskSource->fillRect(CGRectMake(0, 0, 2, 4));
    const auto mask = maskSource->makeImage();

    auto context = CGContext::createBitmap({ 20, 20 }, 1, CGContext::Opaque::No);
    context->saveGState();
    // The 4 × 4 mask stretches over 10 × 10 points, so its opaque left half passes x 0 to 5. The
    // mask's colour is ignored and only its alpha counts.
    context->clipToMask(CGRectMake(0, 0, 10, 10), mask);
    context->setFillColor(kBlue);
    context->fillRect(CGRectMake(0, 0, 20, 20));
    auto drawn = context->makeImage();
    EXPECT_EQ(drawn->colorAt(2, 2), kBlue) << "where the mask is opaque";
    EXPECT_EQ(drawn->colorAt(7, 2), kClear) << "where the mask is clear";
    EXPECT_EQ(drawn->colorAt(2, 15), kClear) << "outside the mask's rect";

    context->restoreGState();
    context->setFillColor(kRed);
    context->fillRect(CGRectMake(0, 0, 20, 20));
    EXPECT_EQ(context->makeImage()->colorAt(17, 17), kRed) << "the mask went with the state";
    context->restoreGState();

    auto nothing = CGContext::createBitmap({ 4, 4 }, 1, CGContext::Opaque::No);
    // A null mask clips everything away rather than being ignored.
    nothing->clipToMask(CGRectMake(0, 0, 4, 4), nullptr);
    nothing->setFillColor(kRed);
    nothing->fillRect(CGRectMake(0, 0, 4, 4));
    EXPECT_EQ(nothing->makeImage()->colorAt(1, 1), kClear) << "no mask lets nothing through";
}

TEST(CGContext, AMatrixThatCannotBeInvertedIsSkippedAndDrawingGoesOn)
{
    auto context = CGContext::createBitmap({ 4, 4 }, 1, CGContext::Opaque::No);
    // Neither the zero scale nor the NaN matrix reached the CTM, since the later fill still covers
    // (3, 3). Neither they nor the 1e-300 draw left Cairo in an error state.
    context->scaleBy(0, 1);
    context->concatCTM(CGAffineTransformMake(std::numeric_limits<double>::quiet_NaN(), 0, 0, 1, 0, 0));
    context->drawImage(CGRectMake(0, 0, 1e-300, 1e-300), *context->makeImage());
    EXPECT_EQ(cairo_status(context->cairo()), CAIRO_STATUS_SUCCESS);
    context->setFillColor(kRed);
    context->fillRect(CGRectMake(0, 0, 4, 4));
    EXPECT_EQ(context->makeImage()->colorAt(3, 3), kRed);
}
