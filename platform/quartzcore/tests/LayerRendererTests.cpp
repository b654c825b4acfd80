/*
 * Renders small layer trees through LayerRenderer into bitmaps and checks chosen pixels. The tests
 * cover backgrounds, borders, corners, placement by anchor, position and transform, perspective
 * quads, degenerate and huge geometry, opacity grouping, masking, contents, text, animation,
 * gradients, overlay compositing, blur and shadows. makeLayer builds coloured layers, and render
 * draws a tree into a transparent bitmap and checks that Cairo reported no error. expectProbes
 * compares named points with expected colours to within 0.02 per channel. quadTransform builds the
 * projective transform that bends a layer onto a given quadrilateral, and blurredCoverage gives
 * the Gaussian reference that blurs and shadows are measured against.
 */
#include "platform/quartzcore/LayerRenderer.h"

#include "platform/foundation/TestEnvironment.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CairoBlur.h"
#include "platform/quartzcore/CAAnimation.h"
#include "platform/quartzcore/CAGradientLayer.h"
#include "platform/quartzcore/CALayer.h"
#include "platform/quartzcore/CATextLayer.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr RGBAColor kRed { 1, 0, 0, 1 };
constexpr RGBAColor kGreen { 0, 1, 0, 1 };
constexpr RGBAColor kBlue { 0, 0, 1, 1 };
constexpr RGBAColor kWhite { 1, 1, 1, 1 };
constexpr RGBAColor kClear { 0, 0, 0, 0 };

// A nullopt colour leaves the layer without a background, so only its sublayers draw.
std::shared_ptr<CALayer> makeLayer(CGRect frame, std::optional<RGBAColor> color)
{
    auto layer = CALayer::create();
    layer->setFrame(frame);
    layer->setBackgroundColor(color);
    return layer;
}

// Renders `root` into a transparent bitmap of `size` points at `scale`.
std::shared_ptr<CGImage> render(const CALayer& root, CGSize size = { 100, 100 }, double scale = 1)
{
    auto context = CGContext::createBitmap(size, scale, CGContext::Opaque::No);
    LayerRenderer::render(root, context->cairo());
    // A Cairo context in an error state ignores later drawing, so the status is checked right
    // after this tree is drawn.
    EXPECT_EQ(cairo_status(context->cairo()), CAIRO_STATUS_SUCCESS);
    return context->makeImage();
}

// The colour of the pixel whose centre is nearest the point, at scale 1.
RGBAColor colorAt(const CGImage& image, CGPoint point)
{
    // Flooring makes (71.5, 30) pick pixel (71, 30), whose centre is that point. When a test
    // renders at a scale above 1, the points it passes here are device pixels.
    return image.colorAt(static_cast<size_t>(std::floor(point.x)), static_cast<size_t>(std::floor(point.y)));
}

void expectColor(RGBAColor actual, RGBAColor expected, const char* where)
{
    // The 0.02 margin absorbs rounding of stored channels and antialiasing near a probe.
    EXPECT_NEAR(actual.red, expected.red, 0.02) << where;
    EXPECT_NEAR(actual.green, expected.green, 0.02) << where;
    EXPECT_NEAR(actual.blue, expected.blue, 0.02) << where;
    EXPECT_NEAR(actual.alpha, expected.alpha, 0.02) << where;
}

struct Probe {
    const char* where;
    CGPoint point;
    RGBAColor expected;
};

void expectProbes(const CGImage& image, std::initializer_list<Probe> probes)
{
    for (const auto& probe : probes)
        expectColor(colorAt(image, probe.point), probe.expected, probe.where);
}

// A point as a 3-D transform maps it, worked out in the row-vector convention.
CGPoint transformed(const CATransform3D& t, CGPoint p)
{
    // z is taken as 0, so only rows 1, 2 and 4 of the matrix matter.
    const double x = p.x * t.m11 + p.y * t.m21 + t.m41;
    const double y = p.x * t.m12 + p.y * t.m22 + t.m42;
    const double w = p.x * t.m14 + p.y * t.m24 + t.m44;
    return { x / w, y / w };
}

// The projective transform that maps the rect (0, 0, width, height) onto the
// quadrilateral with corners top left, top right, bottom right, bottom left.
CATransform3D quadTransform(double width, double height, const std::array<CGPoint, 4>& quad)
{
    const auto& [p0, p1, p2, p3] = quad;
    // dx3 and dy3 measure how far the quad is from a parallelogram. When both are 0, g and h are
    // 0, the m14 and m24 terms vanish, and the map is affine.
    const double dx1 = p1.x - p2.x, dx2 = p3.x - p2.x, dx3 = p0.x - p1.x + p2.x - p3.x;
    const double dy1 = p1.y - p2.y, dy2 = p3.y - p2.y, dy3 = p0.y - p1.y + p2.y - p3.y;
    const double det = dx1 * dy2 - dx2 * dy1;
    const double g = (dx3 * dy2 - dx2 * dy3) / det;
    const double h = (dx1 * dy3 - dx3 * dy1) / det;
    CATransform3D t;
    // Dividing by width and height rescales the unit-square mapping to the layer's bounds. The
    // perspective test checks that the four bounds corners land on the quad's corners.
    t.m11 = (p1.x - p0.x + g * p1.x) / width;
    t.m12 = (p1.y - p0.y + g * p1.y) / width;
    t.m14 = g / width;
    t.m21 = (p3.x - p0.x + h * p3.x) / height;
    t.m22 = (p3.y - p0.y + h * p3.y) / height;
    t.m24 = h / height;
    t.m41 = p0.x;
    t.m42 = p0.y;
    return t;
}

// A layer with anchor point (0, 0) at the origin, drawn onto `quad`.
std::shared_ptr<CALayer> makeQuadLayer(CGRect bounds, const std::array<CGPoint, 4>& quad, RGBAColor color)
{
    auto layer = CALayer::create();
    // With the anchor at (0, 0), the transform acts about the bounds' top-left corner, which lands
    // on p0.
    layer->setAnchorPoint({ 0, 0 });
    layer->setBounds(bounds);
    layer->setBackgroundColor(color);
    layer->setTransform(quadTransform(bounds.size.width, bounds.size.height, quad));
    return layer;
}

CGPoint towards(CGPoint from, CGPoint to, double distance)
{
    const double dx = to.x - from.x, dy = to.y - from.y, length = std::hypot(dx, dy);
    // A negative distance steps away from `to`; the tests use this to probe just outside a corner.
    return { from.x + dx / length * distance, from.y + dy / length * distance };
}

} // namespace

TEST(LayerRenderer, DrawsBackgroundsBordersAndRoundedCorners)
{
    TestEnvironment env;
    auto root = makeLayer(CGRectMake(0, 0, 100, 100), kWhite);
    auto card = makeLayer(CGRectMake(10, 10, 60, 40), kRed);
    card->setCornerRadius(10);
    card->setBorderWidth(4);
    card->setBorderColor(kBlue);
    root->addSublayer(card);

    // The card spans 10–70 by 10–50 with a 4-point border, so y 11.5 falls in the border and 15.5
    // just inside it. The top-left arc is centred at (20, 20) with radius 10. The pixel centred at
    // (11.5, 11.5) lies about 12 from that centre, in the cut, while (25, 11) lies past the arc on
    // the straight edge.
    expectProbes(*render(*root), {
        { "inside", { 40, 30 }, kRed },
        { "just outside the right edge", { 71.5, 30 }, kWhite },
        { "in the border", { 40, 11.5 }, kBlue },
        { "just inside the border", { 40, 15.5 }, kRed },
        { "in the top left corner's cut", { 11, 11 }, kWhite },
        { "beside the cut, along the top edge", { 25, 11 }, kBlue },
    });
}

TEST(LayerRenderer, PlacesLayersByAnchorPositionAndAffineTransform)
{
    TestEnvironment env;
    auto root = makeLayer(CGRectMake(0, 0, 100, 100), std::nullopt);
    root->setBounds(CGRectMake(-10, -10, 100, 100)); // sublayers sit 10 further right and down
    auto turned = makeLayer(CGRectMake(20, 20, 40, 10), kRed);
    turned->setTransform(CATransform3DMakeRotation(std::numbers::pi / 2, 0, 0, 1)); // about its centre (40, 25)
    auto cornerAnchored = CALayer::create();
    cornerAnchored->setAnchorPoint({ 0, 0 });
    cornerAnchored->setBounds(CGRectMake(0, 0, 10, 10));
    cornerAnchored->setPosition({ 60, 60 });
    cornerAnchored->setTransform(CATransform3DMakeScale(2, 2, 1));
    cornerAnchored->setBackgroundColor(kBlue);
    root->addSublayer(turned);
    root->addSublayer(cornerAnchored);

    // After the 10-point shift, the bar's centre is (50, 35). Turned a quarter, it covers x 45–55
    // and y 15–55 instead of x 30–70 and y 30–40. The blue square is anchored at (70, 70) and
    // scaled to 20 points, so it reaches 90.
    expectProbes(*render(*root), {
        { "the turned bar, upright now", { 50, 18 }, kRed },
        { "where the bar lay before turning", { 32, 35 }, kClear },
        { "scaled from its corner", { 88, 88 }, kBlue },
        { "above the corner it grew from", { 75, 68 }, kClear },
    });
}

TEST(LayerRenderer, DrawsPerspectiveOntoTheQuadTheTransformGives)
{
    TestEnvironment env;
    auto root = makeLayer(CGRectMake(0, 0, 100, 100), std::nullopt);
    const std::array<CGPoint, 4> quad = { CGPoint { 10, 10 }, CGPoint { 90, 20 }, CGPoint { 60, 90 }, CGPoint { 30, 80 } };
    auto strip = makeQuadLayer(CGRectMake(0, 0, 50, 20), quad, kRed);
    root->addSublayer(strip);
    auto image = render(*root);

    const CGPoint corners[] = { { 0, 0 }, { 50, 0 }, { 50, 20 }, { 0, 20 } };
    // The mapped centre gives the inward direction from each corner. A step of 3 points toward it
    // lands inside the quad, and a step of 3 away lands outside.
    const CGPoint centre = transformed(strip->transform(), { 25, 10 });
    for (size_t i = 0; i < 4; ++i) {
        const CGPoint corner = transformed(strip->transform(), corners[i]);
        EXPECT_NEAR(corner.x, quad[i].x, 1e-9);
        EXPECT_NEAR(corner.y, quad[i].y, 1e-9);
        expectColor(colorAt(*image, towards(corner, centre, 3)), kRed, "inside, near a corner");
        expectColor(colorAt(*image, towards(corner, centre, -3)), kClear, "outside, near a corner");
    }
    // The middle of the strip's left half lands where the projective map, not
    // an affine one, puts it.
    const CGPoint quarter = transformed(strip->transform(), { 12.5, 10 });
    expectColor(colorAt(*image, quarter), kRed, "the left half's centre");
}

TEST(LayerRenderer, StripsWithoutEdgeAntialiasingMeetWithoutSeams)
{
    TestEnvironment env;
    auto root = makeLayer(CGRectMake(0, 0, 100, 100), std::nullopt);
    // Two strips of one 60 × 40 rect, cut at y = 20 and each bent onto its half of a trapezium.
    const std::array<CGPoint, 4> top = { CGPoint { 10, 10 }, CGPoint { 90, 10 }, CGPoint { 75, 47.3 }, CGPoint { 25, 47.3 } };
    // The bottom quad starts with the top quad's bottom corners in reverse order, so the two
    // strips share the edge from (25, 47.3) to (75, 47.3).
    const std::array<CGPoint, 4> bottom = { top[3], top[2], CGPoint { 60, 90 }, CGPoint { 40, 90 } };
    for (const auto& quad : { top, bottom }) {
        auto strip = makeQuadLayer(CGRectMake(0, 0, 60, 20), quad, kRed);
        strip->setEdgeAntialiasingMask(0);
        root->addSublayer(strip);
    }
    auto image = render(*root);
    // The shared edge at y = 47.3 splits pixel row 47, giving 0.3 of it to the upper strip and 0.7
    // to the lower. With edge antialiasing off, rows 46 to 49 must still come out fully red, with
    // no partly covered seam.
    for (double x = 30; x <= 70; x += 1)
        for (double y = 46; y <= 49; y += 1)
            EXPECT_EQ(colorAt(*image, { x, y }), kRed) << x << ", " << y;
    // Hard edges: a pixel just outside is untouched, one inside is full.
    EXPECT_EQ(colorAt(*image, { 50, 9.5 }), kClear);
    EXPECT_EQ(colorAt(*image, { 50, 10.5 }), kRed);
}

TEST(LayerRenderer, ALayerThatCannotBeDrawnLeavesItsSiblingsDrawn)
{
    TestEnvironment env;
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    // m44 = -1 with m14 = 0.0001 gives w = 0.0001·x - 1, which is negative for every x under 10
    // 000, so the whole layer lies behind the viewer.
    CATransform3D behindTheEye = CATransform3DIdentity;
    behindTheEye.m44 = -1;
    behindTheEye.m14 = 0.0001;
    // The list holds a singular scale, NaN in a translation and in a rotation angle, a scale too
    // small to leave any area, and the projection above.
    const CATransform3D transforms[] = {
        CATransform3DMakeScale(0, 1, 1),
        CATransform3DMakeTranslation(kNaN, 0, 0),
        CATransform3DMakeRotation(kNaN, 0, 0, 1),
        CATransform3DMakeScale(1e-300, 1e-300, 1),
        behindTheEye,
    };
    for (const auto& transform : transforms) {
        auto root = makeLayer(CGRectMake(0, 0, 100, 100), std::nullopt);
        root->addSublayer(makeLayer(CGRectMake(0, 0, 20, 20), kRed));
        auto bad = makeLayer(CGRectMake(0, 0, 100, 100), kBlue);
        bad->setTransform(transform);
        bad->addSublayer(makeLayer(CGRectMake(0, 0, 100, 100), kBlue));
        root->addSublayer(bad);
        root->addSublayer(makeLayer(CGRectMake(80, 80, 20, 20), kGreen));
        auto nanBounds = makeLayer(CGRectMake(40, 40, 10, 10), kBlue);
        nanBounds->setBounds(CGRectMake(0, 0, kNaN, 10));
        root->addSublayer(nanBounds);
        auto image = render(*root);
        // If the blue layer or its sublayer drew, it would cover the whole canvas. A clear (50,
        // 50) therefore means neither they nor the NaN-bounds layer drew, and the red and green
        // show that drawing went on both before and after them.
        expectProbes(*image, {
            { "the sibling below", { 10, 10 }, kRed },
            { "the sibling above", { 90, 90 }, kGreen },
            { "where neither is", { 50, 50 }, kClear },
        });
    }
}

// Frames far wider than any surface, blurred or with a shadow and a border,
// convert to no pixel beyond what int holds (the sanitizer build checks
// float-to-int casts), and the layers after them are still drawn.
TEST(LayerRenderer, HugeFramesConvertToPixelsWithinRange)
{
    TestEnvironment env;
    enum class Effect { None, Blur, Shadow, Border };
    // 3e9 already exceeds the largest int, and at scale 3 each size is three times larger in
    // device pixels.
    for (double size : { 3e9, 1e15, 1e300 }) {
        for (Effect effect : { Effect::None, Effect::Blur, Effect::Shadow, Effect::Border }) {
            for (CGSize frame : { CGSize { size, 100 }, CGSize { size, size } }) {
                SCOPED_TRACE(testing::Message() << size << " by " << frame.height << ", effect " << static_cast<int>(effect));
                auto root = makeLayer(CGRectMake(0, 0, 100, 100), std::nullopt);
                auto huge = makeLayer(CGRectMake(0, 0, frame.width, frame.height), kBlue);
                if (effect == Effect::Blur)
                    huge->setBlurRadius(size);
                if (effect == Effect::Shadow) {
                    huge->setShadowOpacity(1);
                    huge->setShadowRadius(size);
                    huge->setShadowColor(kRed);
                    // The offset equals the layer's width, which moves the shadow far off the
                    // canvas.
                    huge->setShadowOffset({ 0, size });
                }
                if (effect == Effect::Border) {
                    huge->setBorderWidth(4);
                    huge->setBorderColor(kGreen);
                }
                root->addSublayer(huge);
                root->addSublayer(makeLayer(CGRectMake(80, 80, 20, 20), kRed));
                auto image = render(*root, { 100, 100 }, 3);
                // At scale 3 the red sibling spans device pixels 240 to 300, so pixel (270, 270)
                // is its centre. It is drawn after the huge layer and over it.
                expectColor(image->colorAt(270, 270), kRed, "the sibling above");
            }
        }
    }
}

// Blur widths come out within int's range whatever the radius.
TEST(LayerRenderer, BoxRadiiStayWithinRange)
{
    for (double sigma : { 3e9, 1e15, 1e300, HUGE_VAL }) {
        const auto radii = boxRadii(sigma);
        // These huge sigmas, infinity included, give the same radii as kMaxBlurSigma, and the
        // first radius is positive.
        EXPECT_EQ(radii, boxRadii(kMaxBlurSigma)) << sigma;
        EXPECT_GT(radii[0], 0);
    }
    // Zero, negative and NaN sigmas give three zero radii, the same as the value-initialized
    // array.
    for (double sigma : { 0.0, -1.0, std::nan("") })
        EXPECT_EQ(boxRadii(sigma), (std::array<int, 3> {})) << sigma;
}

TEST(LayerRenderer, HiddenAndTransparentLayersAreSkippedAndOpacityGroupsSublayers)
{
    TestEnvironment env;
    auto root = makeLayer(CGRectMake(0, 0, 100, 100), std::nullopt);
    auto hidden = makeLayer(CGRectMake(0, 0, 20, 20), kRed);
    hidden->setHidden(true);
    auto transparent = makeLayer(CGRectMake(20, 0, 20, 20), kRed);
    transparent->setOpacity(0);
    auto group = makeLayer(CGRectMake(0, 40, 40, 40), kBlue);
    group->setOpacity(0.5);
    group->addSublayer(makeLayer(CGRectMake(0, 0, 20, 20), kBlue));
    auto leaf = makeLayer(CGRectMake(50, 40, 40, 40), kGreen);
    leaf->setOpacity(0.25);
    for (const auto& layer : { hidden, transparent, group, leaf })
        root->addSublayer(layer);

    // Drawn separately, the blue sublayer over its half-opaque blue superlayer would reach alpha
    // 0.5 + 0.5 × 0.5 = 0.75. As a group, the pair is flattened first and then faded as one, which
    // gives 0.5.
    expectProbes(*render(*root), {
        { "hidden", { 10, 10 }, kClear },
        { "opacity 0", { 30, 10 }, kClear },
        { "a sublayer over its half-transparent superlayer, as one", { 10, 50 }, { 0, 0, 1, 0.5 } },
        { "the superlayer alone", { 30, 70 }, { 0, 0, 1, 0.5 } },
        { "a leaf", { 70, 60 }, { 0, 1, 0, 0.25 } },
    });
}

TEST(LayerRenderer, MasksToBoundsClipsSublayersToTheRoundedBounds)
{
    TestEnvironment env;
    auto root = makeLayer(CGRectMake(0, 0, 100, 100), std::nullopt);
    auto clip = makeLayer(CGRectMake(10, 10, 50, 50), std::nullopt);
    clip->setCornerRadius(20);
    clip->setMasksToBounds(true);
    clip->addSublayer(makeLayer(CGRectMake(-10, -10, 100, 100), kRed));
    auto overflow = makeLayer(CGRectMake(70, 10, 20, 20), std::nullopt);
    overflow->addSublayer(makeLayer(CGRectMake(-5, -5, 30, 30), kGreen));
    root->addSublayer(clip);
    root->addSublayer(overflow);

    // The clip's top-left arc is centred at (30, 30) with radius 20, and the pixel centred at
    // (12.5, 12.5) lies about 24.7 from that centre. (35, 11) is past the arc, on the straight top
    // edge. The green square spans 65–95 by 5–35, outside overflow's bounds of 70–90 by 10–30.
    expectProbes(*render(*root), {
        { "inside", { 35, 35 }, kRed },
        { "outside the bounds", { 63, 35 }, kClear },
        { "in a rounded corner's cut", { 12, 12 }, kClear },
        { "along the straight edge", { 35, 11 }, kRed },
        { "drawn past bounds that do not mask", { 67, 8 }, kGreen },
    });
}

TEST(LayerRenderer, ContentsAreStretchedToTheBounds)
{
    TestEnvironment env;
    // A 2 × 1 point image at scale 3, with red on the left point and blue on the right.
    auto source = CGContext::createBitmap({ 2, 1 }, 3, CGContext::Opaque::No);
    source->setFillColor(kRed);
    source->fillRect(CGRectMake(0, 0, 1, 1));
    source->setFillColor(kBlue);
    source->fillRect(CGRectMake(1, 0, 1, 1));

    auto root = makeLayer(CGRectMake(0, 0, 100, 100), std::nullopt);
    auto picture = makeLayer(CGRectMake(20, 20, 60, 20), kWhite);
    picture->setContents(source->makeImage());
    picture->setContentsScale(3);
    root->addSublayer(picture);

    // Rendered at scale 2, so these probes are device pixels. The layer covers 40–160 by 40–80,
    // with each source point stretched over 60 of them: the left half red and the right half blue.
    expectProbes(*render(*root, { 100, 100 }, 2), {
        { "the image's left pixel", { 50, 60 }, kRed },
        { "its right pixel", { 130, 60 }, kBlue },
        { "below the layer", { 50, 90 }, kClear },
    });
}

TEST(LayerRenderer, TextLayersDrawTheirStringWithinTheirBounds)
{
    TestEnvironment env;
    auto root = makeLayer(CGRectMake(0, 0, 100, 100), kWhite);
    auto text = CATextLayer::create();
    text->setFrame(CGRectMake(10, 10, 80, 30));
    text->setString("Hello");
    text->setFontSize(20);
    text->setForegroundColor(kBlue);
    root->addSublayer(text);
    auto image = render(*root);

    // Every pixel that is not the white background counts as ink and must lie inside the text
    // layer's frame, 10–90 by 10–40. At least one pixel must be inked, so an empty drawing fails.
    int inked = 0;
    for (size_t y = 0; y < 100; ++y) {
        for (size_t x = 0; x < 100; ++x) {
            if (image->colorAt(x, y) == kWhite)
                continue;
            EXPECT_TRUE(x >= 10 && x < 90 && y >= 10 && y < 40) << "ink outside the text's bounds at " << x << ", " << y;
            ++inked;
        }
    }
    EXPECT_GT(inked, 0);
}

TEST(LayerRenderer, AnimatedLayersAreDrawnAsTheLastFrameShowedThem)
{
    TestEnvironment env;
    auto root = makeLayer(CGRectMake(0, 0, 100, 100), std::nullopt);
    auto moving = makeLayer(CGRectMake(0, 0, 10, 10), kRed);
    root->addSublayer(moving);
    auto animation = CABasicAnimation::create("position");
    animation->setFromValue(CGPoint { 5, 5 });
    animation->setToValue(CGPoint { 85, 5 });
    animation->setDuration(1);
    moving->addAnimation(animation);
    // Halfway through, the presentation position is 5 + 0.5 × 80 = 45, while the model position
    // stays at (5, 5).
    env.advance(0.5);

    expectProbes(*render(*root), {
        { "halfway along", { 45, 5 }, kRed },
        { "the model position", { 5, 5 }, kClear },
    });
}

TEST(LayerRenderer, RenderInContextDrawsInTheLayersOwnCoordinates)
{
    TestEnvironment env;
    auto layer = makeLayer(CGRectMake(50, 50, 20, 20), kRed);
    layer->setTransform(CATransform3DMakeRotation(1, 0, 0, 1));
    layer->setBounds(CGRectMake(10, 0, 20, 20));
    layer->addSublayer(makeLayer(CGRectMake(10, 10, 10, 10), kBlue));
    // Context points are the layer's bounds coordinates. Bounds x 10 to 20 therefore falls on the
    // 20-point bitmap at x 10 to 20, and x 0 to 10 stays clear.
    auto context = CGContext::createBitmap({ 20, 20 }, 1, CGContext::Opaque::No);
    layer->renderInContext(*context);
    auto image = context->makeImage();
    // Neither the position nor the rotation moves it; the bounds start at x = 10.
    expectProbes(*image, {
        { "the background", { 15, 5 }, kRed },
        { "a sublayer", { 15, 15 }, kBlue },
        { "left of the bounds", { 5, 5 }, kClear },
    });
}

// start and end are unit coordinates within the bounds, so (0.5, 0.5) is the centre of a 100-point
// layer.
std::shared_ptr<CAGradientLayer> makeGradient(CGRect frame, CAGradientLayer::Type type, std::vector<RGBAColor> colors,
    CGPoint start, CGPoint end)
{
    auto layer = CAGradientLayer::create();
    layer->setFrame(frame);
    layer->setType(type);
    layer->setColors(std::move(colors));
    layer->setStartPoint(start);
    layer->setEndPoint(end);
    return layer;
}

TEST(LayerRendererGradients, RadialGradientsFillAnEllipseScaledToTheBounds)
{
    TestEnvironment env;
    // Centre (50, 50) in points; radii 0.3 x 100 = 30 across and 0.1 x 100 = 10 down.
    auto blob = makeGradient(CGRectMake(0, 0, 100, 100), CAGradientLayer::Type::Radial, { kRed, kRed, { 1, 0, 0, 0 } },
        { 0.5, 0.5 }, { 0.8, 0.6 });
    // The gradient is solid red out to 0.9 of each radius and fades to transparent at the rim.
    blob->setLocations(std::vector<double> { 0, 0.9, 1 });
    // Across, the pixel centre 75.5 lies 25.5 / 30 = 0.85 of the radius out, and 85.5 lies past 1.
    // Down, 58.5 lies 8.5 / 10 = 0.85 out, and 62.5 lies past 1. At (71.5, 58.5), (21.5/30)² +
    // (8.5/10)² ≈ 1.24, so that point is outside the ellipse though inside its bounding box.
    expectProbes(*render(*blob), {
        { "the centre", { 50, 50 }, kRed },
        { "solid to 90% across", { 75, 50 }, kRed },
        { "past the rim across", { 85, 50 }, kClear },
        { "solid to 90% down", { 50, 58 }, kRed },
        { "past the rim down", { 50, 62 }, kClear },
        { "outside the ellipse diagonally", { 71, 58 }, kClear },
    });
}

TEST(LayerRendererGradients, AxialGradientsFollowTheirLocationsAndPadBeyondTheEnds)
{
    TestEnvironment env;
    struct Case {
        const char* name;
        std::optional<std::vector<double>> locations;
        std::initializer_list<Probe> probes;
    } cases[] = {
        { "even", std::nullopt, { { "start", { 0, 50 }, kRed }, { "middle", { 50, 50 }, { 0.5, 0, 0.5, 1 } }, { "end", { 99, 50 }, kBlue } } },
        { "placed", std::vector<double> { 0.25, 0.75 }, { { "before the first", { 20, 10 }, kRed }, { "after the last", { 80, 90 }, kBlue } } },
        { "wrong count", std::vector<double> { 0.5 }, { { "middle", { 50, 50 }, { 0.5, 0, 0.5, 1 } } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The x = 50 probe samples the pixel centred at 50.5, close enough to the even midpoint
        // for the 0.02 margin. Placed locations pad with the end colours before 0.25 and after
        // 0.75. A location list of the wrong length is drawn as if no locations were set.
        auto layer = makeGradient(CGRectMake(0, 0, 100, 100), CAGradientLayer::Type::Axial, { kRed, kBlue }, { 0, 0.5 }, { 1, 0.5 });
        layer->setLocations(c.locations);
        expectProbes(*render(*layer), c.probes);
    }
}

TEST(LayerRendererGradients, GradientsWithoutExtentDrawNothing)
{
    TestEnvironment env;
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    auto root = makeLayer(CGRectMake(0, 0, 100, 100), std::nullopt);
    // A zero-height layer, a flat ellipse, a point that is not a number.
    root->addSublayer(makeGradient(CGRectMake(0, 50, 100, 0), CAGradientLayer::Type::Radial, { kRed, kRed }, { 0.5, 0.5 }, { 1, 1 }));
    // An end point of (1, 0.5) from the centre (0.5, 0.5) gives a vertical radius of zero.
    root->addSublayer(makeGradient(CGRectMake(0, 0, 100, 100), CAGradientLayer::Type::Radial, { kRed, kRed }, { 0.5, 0.5 }, { 1, 0.5 }));
    root->addSublayer(makeGradient(CGRectMake(0, 0, 100, 100), CAGradientLayer::Type::Axial, { kRed, kRed }, { kNaN, 0 }, { 1, 1 }));
    auto after = makeLayer(CGRectMake(0, 0, 10, 10), kGreen);
    root->addSublayer(after);
    expectProbes(*render(*root), { { "nothing from the gradients", { 50, 50 }, kClear }, { "the rest of the tree", { 5, 5 }, kGreen } });
}

TEST(LayerRendererEffects, OverlayCompositesTheSubtreeOntoWhatIsBelow)
{
    TestEnvironment env;
    // Overlay darkens where below is dark (2·s·d) and lightens where it is light (1 − 2(1 − s)(1 − d)).
    constexpr RGBAColor kBelow { 0.25, 0.75, 0.5, 1 }, kAbove { 1, 0, 0.25, 1 };
    struct Case {
        const char* filter;
        double opacity;
        RGBAColor expected;
    } cases[] = {
        { "CIOverlayBlendMode", 1, { 0.5, 0.5, 0.25, 1 } },
        { "CIOverlayBlendMode", 0.5, { 0.375, 0.625, 0.375, 1 } },
        { "CISomethingElse", 1, kAbove },
    };
    // Red below is dark (0.25), so it blends to 2 × 1 × 0.25 = 0.5. Green below is light (0.75),
    // so it blends to 1 - 2 × 1 × 0.25 = 0.5. Blue at 0.5 gives 0.25 either way. At opacity 0.5
    // the result moves halfway back to below, (0.375, 0.625, 0.375). An unknown filter composites
    // normally and leaves kAbove on top.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        auto root = makeLayer(CGRectMake(0, 0, 100, 100), kBelow);
        auto highlights = makeLayer(CGRectMake(0, 0, 100, 50), std::nullopt);
        highlights->setCompositingFilter(c.filter);
        highlights->setOpacity(c.opacity);
        // Two overlapping sublayers meet normally inside the group, which then blends as one.
        highlights->addSublayer(makeLayer(CGRectMake(0, 0, 50, 50), kGreen));
        // kAbove covers the green square completely, so the group's colour at (25, 25) is kAbove
        // before blending.
        highlights->addSublayer(makeLayer(CGRectMake(0, 0, 100, 50), kAbove));
        root->addSublayer(highlights);
        expectProbes(*render(*root), { { "blended", { 25, 25 }, c.expected }, { "outside the group", { 25, 75 }, kBelow } });
    }
}

// The coverage a blur of standard deviation `sigma` leaves at x of an edge
// running from `from` to `to`.
double blurredCoverage(double x, double from, double to, double sigma)
{
    // cdf(t) is the normal distribution Φ(t / sigma). The difference is the share of the box
    // [from, to] that a Gaussian centred at x covers.
    auto cdf = [&](double t) { return 0.5 * std::erfc(-t / (sigma * std::numbers::sqrt2)); };
    return cdf(x - from) - cdf(x - to);
}

// Wide blurs are worked out coarser than the device's pixels; the result
// must still match the Gaussian.
TEST(LayerRendererEffects, BlurSpreadsTheSubtreeLikeAGaussianAtTheDeviceScale)
{
    TestEnvironment env;
    struct Case {
        double sigma, scale;
    } cases[] = { { 4, 1 }, { 4, 2 }, { 15, 1 }, { 30, 3 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "sigma " << c.sigma << " at scale " << c.scale);
        auto root = makeLayer(CGRectMake(0, 0, 100, 100), std::nullopt);
        auto blurred = makeLayer(CGRectMake(0, 0, 100, 100), std::nullopt);
        blurred->setBlurRadius(c.sigma);
        blurred->addSublayer(makeLayer(CGRectMake(40, 40, 20, 20), kGreen));
        // Off the canvas: its blur bleeds in at the right edge.
        blurred->addSublayer(makeLayer(CGRectMake(100, 0, 40, 100), kGreen));
        root->addSublayer(blurred);
        const double scale = c.scale;
        auto image = render(*root, { 100, 100 }, scale);
        for (CGPoint point : { CGPoint { 50, 50 }, CGPoint { 40, 50 }, CGPoint { 36, 50 }, CGPoint { 33, 40 }, CGPoint { 25, 50 }, CGPoint { 97, 50 }, CGPoint { 0, 0 } }) {
            // A point is sampled at device pixel floor(p × scale), whose centre lies 0.5 / scale
            // points further on, and the expectation is taken at that centre. For sigma 4 at (50,
            // 50), one axis gives Φ(10.5/4) - Φ(-9.5/4) ≈ 0.987, so the alpha is about 0.974. At
            // (97, 50) the off-canvas strip alone gives Φ(-2.5/4) ≈ 0.27.
            const auto color = image->colorAt(static_cast<size_t>(point.x * scale), static_cast<size_t>(point.y * scale));
            const double x = point.x + 0.5 / scale, y = point.y + 0.5 / scale;
            const double expected = blurredCoverage(x, 40, 60, c.sigma) * blurredCoverage(y, 40, 60, c.sigma)
                + blurredCoverage(x, 100, 140, c.sigma) * blurredCoverage(y, 0, 100, c.sigma);
            EXPECT_NEAR(color.alpha, expected, 0.03) << point.x << ", " << point.y;
            if (color.alpha > 0.1)
                expectColor({ color.red, color.green, color.blue, 1 }, { 0, 1, 0, 1 }, "the colour is kept");
        }
    }
}

// A blurred layer that masks to its bounds is blurred, then clipped: its
// picture stays within its bounds however far its sublayers reach.
TEST(LayerRendererEffects, ABlurredMaskingLayerKeepsItsPictureWithinItsBounds)
{
    TestEnvironment env;
    auto root = makeLayer(CGRectMake(0, 0, 100, 100), std::nullopt);
    auto strip = makeLayer(CGRectMake(0, 40, 100, 20), std::nullopt);
    strip->setBlurRadius(8);
    strip->setMasksToBounds(true);
    strip->addSublayer(makeLayer(CGRectMake(0, -40, 100, 100), kGreen));
    root->addSublayer(strip);
    auto image = render(*root, { 100, 100 }, 1);
    // At the pixel centre, strip-local y is 10.5. The green, clipped to the 20-point strip and
    // then blurred with sigma 8, covers Φ(10.5/8) - Φ(-9.5/8) ≈ 0.79 of that point, rather than
    // the full cover the unclipped sublayer would give.
    EXPECT_NEAR(image->colorAt(50, 50).alpha, blurredCoverage(10.5, 0, 20, 8), 0.03) << "inside: what was clipped, blurred";
    // Rows 38 and 30 lie above the strip's 40–60, and rows 62 and 70 lie below it, so any blur
    // spreading past the bounds must be cut to exactly zero there.
    for (size_t y : { 38u, 30u, 62u, 70u })
        EXPECT_EQ(image->colorAt(50, y).alpha, 0) << "nothing past the edge at y " << y;
}

// The shadow follows the alpha of the whole subtree, not the bounds: a
// layer without a background casts the shadow of its sublayer only.
TEST(LayerRendererEffects, AShadowIsTheSubtreesAlphaBlurredMovedAndTinted)
{
    TestEnvironment env;
    auto root = makeLayer(CGRectMake(0, 0, 100, 100), std::nullopt);
    auto caster = makeLayer(CGRectMake(0, 0, 100, 100), std::nullopt);
    caster->addSublayer(makeLayer(CGRectMake(20, 20, 40, 40), kGreen));
    caster->setShadowOffset({ 10, 20 });
    caster->setShadowRadius(8);
    caster->setShadowOpacity(0.5);
    caster->setShadowColor(kBlue);
    root->addSublayer(caster);
    auto image = render(*root);
    // The test expects a shadow radius of 8 to blur like a Gaussian with a standard deviation of
    // 4.
    const double sigma = 4;
    for (CGPoint point : { CGPoint { 50, 70 }, CGPoint { 65, 75 }, CGPoint { 72, 84 }, CGPoint { 40, 40 }, CGPoint { 90, 90 } }) {
        SCOPED_TRACE(testing::Message() << point.x << ", " << point.y);
        const auto color = colorAt(*image, point);
        const bool underCaster = CGRectContainsPoint(CGRectMake(20, 20, 40, 40), point);
        if (underCaster) {
            expectColor(color, kGreen, "the caster is drawn over its shadow");
            continue;
        }
        // The shadow is the green square moved by (10, 20) to x 30–70 and y 40–80, at half
        // opacity. At (50, 70) that gives about 0.5 × 1 × 0.991 ≈ 0.50. At (72, 84) it gives about
        // 0.5 × 0.27 × 0.13 ≈ 0.017, below the threshold for the colour check.
        const double x = point.x + 0.5, y = point.y + 0.5;
        EXPECT_NEAR(color.alpha, 0.5 * blurredCoverage(x, 30, 70, sigma) * blurredCoverage(y, 40, 80, sigma), 0.03);
        if (color.alpha > 0.1)
            expectColor({ color.red, color.green, color.blue, 1 }, kBlue, "in the shadow's colour");
    }

    // The same root is drawn again after each change below.
    caster->setMasksToBounds(true);
    EXPECT_EQ(colorAt(*render(*root), { 65, 75 }), kClear) << "a layer that masks to its bounds casts none";
    caster->setMasksToBounds(false);
    caster->setShadowOpacity(0);
    EXPECT_EQ(colorAt(*render(*root), { 65, 75 }), kClear) << "nor one whose shadow is transparent";
    caster->setShadowOpacity(std::numeric_limits<double>::quiet_NaN());
    caster->setShadowRadius(std::numeric_limits<double>::infinity());
    caster->setShadowOffset({ std::numeric_limits<double>::quiet_NaN(), 0 });
    expectColor(colorAt(*render(*root), { 40, 40 }), kGreen, "a shadow of unusable values is left out, the layer drawn");
}
