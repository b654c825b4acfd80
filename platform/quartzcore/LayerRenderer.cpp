#include "platform/quartzcore/LayerRenderer.h"

#include "platform/graphics/CGContext.h"
#include "platform/graphics/CairoBlur.h"
#include "platform/graphics/CairoTransform.h"
#include "platform/quartzcore/CAGradientLayer.h"
#include "platform/quartzcore/CALayer.h"
#include "platform/quartzcore/CATextLayer.h"
#include "platform/quartzcore/PlaneMap.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// Cairo's largest image side.
constexpr double kMaxSurfaceSide = 32767;
// A blur is done at the coarsest resolution, up to kMaxBlurCoarseness times
// coarser than the device's, at which its standard deviation still spans
// this many pixels.
constexpr double kFinestBlurSigma = 4;
constexpr double kMaxBlurCoarseness = 8;

bool isFinite(CGPoint p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

bool isFinite(CGRect r)
{
    return isFinite(r.origin) && std::isfinite(r.size.width) && std::isfinite(r.size.height);
}

double usableLength(double length)
{
    return std::isfinite(length) && length > 0 ? length : 0;
}

void addShape(cairo_t* cairo, const CGRect& rect, double radius)
{
    radius = std::min({ radius, rect.size.width / 2, rect.size.height / 2 });
    if (radius <= 0) {
        cairo_rectangle(cairo, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
        return;
    }
    const double left = CGRectGetMinX(rect), right = CGRectGetMaxX(rect);
    const double top = CGRectGetMinY(rect), bottom = CGRectGetMaxY(rect);
    cairo_new_sub_path(cairo);
    cairo_arc(cairo, right - radius, top + radius, radius, -M_PI / 2, 0);
    cairo_arc(cairo, right - radius, bottom - radius, radius, 0, M_PI / 2);
    cairo_arc(cairo, left + radius, bottom - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cairo, left + radius, top + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cairo);
}

bool setSource(cairo_t* cairo, const std::optional<RGBAColor>& color, double opacity)
{
    if (!color || !color->isFinite() || color->alpha <= 0)
        return false;
    cairo_set_source_rgba(cairo, color->red, color->green, color->blue, color->alpha * opacity);
    return true;
}

PlaneMap layerMap(const CALayer& presented);
std::optional<double> visibleOpacity(const CALayer& presented);

// A sublayer as it is drawn: what the last frame showed, at what opacity,
// mapped how into its superlayer. None when it draws nothing.
struct Placement {
    std::shared_ptr<CALayer> presented;
    double opacity;
    PlaneMap map;
};
std::optional<Placement> placement(const CALayer& layer);
// Drawn in its superlayer's walk, without an offscreen image of its own.
bool drawsPlainly(const Placement& placement);
void drawPlaced(cairo_t* cairo, const CALayer& layer, const Placement& placement);

// A layer drawn up to its sublayers, until closePlain() finishes it.
struct OpenLayer {
    const CALayer* layer;
    std::shared_ptr<const CALayer> presented;
    double opacity;
    bool group;
    size_t nextSublayer = 0;
};

// Moves the user space into the sublayer's; false (and nothing moved) when
// that cannot be done.
bool enterPlacement(cairo_t* cairo, const Placement& placement)
{
    const CGAffineTransform t = placement.map.affineTransform();
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, t.a, t.b, t.c, t.d, t.tx, t.ty);
    return applyInvertibleTransform(cairo, matrix);
}

// Background, clip (with masksToBounds, kept until closePlain()) and
// contents, in the layer's space: entered through `placement` when given.
std::optional<OpenLayer> openPlain(cairo_t* cairo, const CALayer& layer, std::shared_ptr<const CALayer> presented, double opacity,
    const Placement* placement = nullptr)
{
    const bool group = opacity < 1 && !layer.sublayers().empty();
    const double alpha = group ? 1 : opacity;
    cairo_save(cairo);
    if (placement && !enterPlacement(cairo, *placement)) {
        cairo_restore(cairo);
        return std::nullopt;
    }
    if (group)
        cairo_push_group(cairo);
    if (presented->edgeAntialiasingMask() == 0)
        cairo_set_antialias(cairo, CAIRO_ANTIALIAS_NONE);
    const CGRect bounds = CGRectStandardize(presented->bounds());
    const double radius = usableLength(presented->cornerRadius());

    if (setSource(cairo, presented->backgroundColor(), alpha)) {
        addShape(cairo, bounds, radius);
        cairo_fill(cairo);
    }
    if (presented->masksToBounds()) {
        cairo_save(cairo);
        addShape(cairo, bounds, radius);
        cairo_clip(cairo);
    }
    if (const auto* gradient = dynamic_cast<const CAGradientLayer*>(presented.get()))
        gradient->drawGradient(cairo, alpha);
    if (const auto& contents = presented->contents())
        contents->paint(cairo, bounds, alpha);
    if (const auto* text = dynamic_cast<const CATextLayer*>(presented.get()))
        text->drawText(cairo, alpha);
    return OpenLayer { &layer, std::move(presented), opacity, group };
}

// Above the sublayers: the clip lifted, the border, the group composited.
void closePlain(cairo_t* cairo, const OpenLayer& open)
{
    const CALayer& presented = *open.presented;
    const double alpha = open.group ? 1 : open.opacity;
    if (presented.masksToBounds())
        cairo_restore(cairo);
    const CGRect bounds = CGRectStandardize(presented.bounds());
    const double radius = usableLength(presented.cornerRadius());
    const double borderWidth = std::min({ usableLength(presented.borderWidth()), bounds.size.width / 2, bounds.size.height / 2 });
    if (borderWidth > 0 && setSource(cairo, presented.borderColor(), alpha)) {
        addShape(cairo, bounds, radius);
        addShape(cairo, CGRectInset(bounds, borderWidth, borderWidth), std::max(radius - borderWidth, 0.0));
        cairo_set_fill_rule(cairo, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(cairo);
    }
    if (open.group) {
        cairo_pop_group_to_source(cairo);
        cairo_paint_with_alpha(cairo, open.opacity);
    }
    cairo_restore(cairo);
}

// Everything the layer draws, in its own coordinates, before its effects.
// The tree is walked with a stack of its own, not by recursion, so depth
// costs no call stack; only a sublayer with an effect (a shadow, a blur, a
// compositing filter, perspective) is drawn through a call of its own.
void drawPlain(cairo_t* cairo, const CALayer& layer, const CALayer& presented, double opacity)
{
    std::vector<OpenLayer> open { *openPlain(cairo, layer, presented.shared_from_this(), opacity) };
    while (!open.empty()) {
        const auto& sublayers = open.back().layer->sublayers();
        if (open.back().nextSublayer == sublayers.size()) {
            closePlain(cairo, open.back());
            open.pop_back();
            continue;
        }
        const CALayer& sublayer = *sublayers[open.back().nextSublayer++];
        auto shown = placement(sublayer);
        if (!shown)
            continue;
        if (!drawsPlainly(*shown)) {
            drawPlaced(cairo, sublayer, *shown);
            continue;
        }
        if (auto opened = openPlain(cairo, sublayer, shown->presented, shown->opacity, &*shown))
            open.push_back(std::move(*opened));
    }
}


struct DeviceBox {
    int left, top, right, bottom;
    bool isEmpty() const { return right <= left || bottom <= top; }
    DeviceBox expanded(int by) const { return { left - by, top - by, right + by, bottom + by }; }
    DeviceBox intersection(const DeviceBox& other) const
    {
        return { std::max(left, other.left), std::max(top, other.top), std::min(right, other.right), std::min(bottom, other.bottom) };
    }
    DeviceBox unionWith(const DeviceBox& other) const
    {
        return { std::min(left, other.left), std::min(top, other.top), std::max(right, other.right), std::max(bottom, other.bottom) };
    }
};

// The clip's extents in device space.
void deviceClipExtents(cairo_t* cairo, double& x1, double& y1, double& x2, double& y2)
{
    cairo_save(cairo);
    cairo_identity_matrix(cairo);
    cairo_clip_extents(cairo, &x1, &y1, &x2, &y2);
    cairo_restore(cairo);
}

// A device coordinate as a whole pixel, held far enough inside int's range
// that boxes can grow by a blur's reach and be measured; no surface reaches
// that far, so a box clamped there still covers every pixel it did.
int devicePixel(double coordinate)
{
    constexpr double kFarthest = 1 << 29;
    return static_cast<int>(std::clamp(coordinate, -kFarthest, kFarthest));
}

// The whole device pixels that cover the extents.
DeviceBox pixelBox(double x1, double y1, double x2, double y2)
{
    if (!(x2 > x1 && y2 > y1))
        return { 0, 0, 0, 0 };
    return { devicePixel(std::floor(x1)), devicePixel(std::floor(y1)), devicePixel(std::ceil(x2)), devicePixel(std::ceil(y2)) };
}

// How far, in pixels, a blur of `radius` points spreads at `deviceScale`.
int blurReach(double radius, double deviceScale)
{
    const auto radii = boxRadii(radius * deviceScale);
    return radii[0] + radii[1] + radii[2];
}

// A box, in the layer's coordinates, outside which the layer and its
// sublayers draw nothing; none when that is not known (a sublayer with
// perspective).
std::optional<CGRect> drawnExtent(const CALayer& layer, const CALayer& presented, double deviceScale)
{
    // Sublayers first, each extent folded into its superlayer's, with a
    // stack of its own so that depth costs no call stack.
    struct Pending {
        const CALayer* layer;
        std::shared_ptr<const CALayer> presented;
        CGAffineTransform toSuperlayer;
        CGRect extent;
        size_t nextSublayer = 0;
    };
    const auto pending = [](const CALayer& layer, std::shared_ptr<const CALayer> shown, CGAffineTransform toSuperlayer) {
        const CGRect bounds = CGRectStandardize(shown->bounds());
        return Pending { &layer, std::move(shown), toSuperlayer, bounds };
    };
    std::vector<Pending> stack { pending(layer, presented.shared_from_this(), CGAffineTransformIdentity) };
    for (;;) {
        auto& top = stack.back();
        const auto& sublayers = top.layer->sublayers();
        if (!top.presented->masksToBounds() && top.nextSublayer < sublayers.size()) {
            const CALayer& sublayer = *sublayers[top.nextSublayer++];
            auto shown = sublayer.presentationLayer();
            if (!visibleOpacity(*shown))
                continue;
            const PlaneMap map = layerMap(*shown);
            if (!map.isAffine())
                return std::nullopt;
            stack.push_back(pending(sublayer, std::move(shown), map.affineTransform()));
            continue;
        }
        CGRect extent = top.extent;
        if (top.presented->blurRadius() > 0) {
            const double reach = blurReach(top.presented->blurRadius(), deviceScale) / deviceScale;
            extent = CGRectInset(extent, -reach, -reach);
        }
        if (!isFinite(extent))
            return std::nullopt;
        const CGAffineTransform toSuperlayer = top.toSuperlayer;
        stack.pop_back();
        if (stack.empty())
            return extent;
        stack.back().extent = CGRectUnion(stack.back().extent, CGRectApplyAffineTransform(extent, toSuperlayer));
    }
}

struct SurfaceRelease {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

// What a blur drew offscreen: device pixels of `region`, `coarse` times
// coarser than the device's.
struct BlurredImage {
    std::unique_ptr<cairo_surface_t, SurfaceRelease> surface;
    DeviceBox region;
    double coarse;
};

// Draws what `draw` draws in the current user space offscreen in device
// pixels and blurs that image by `radius` points (the Gaussian's standard
// deviation). The image covers the pixels shown that the blur can reach and
// what within its reach of them is drawn (it bleeds in from outside the
// clip); beyond its edges lies transparency, as beyond what is drawn.
// `extent`, in user space, bounds the drawing when known. None when nothing
// of it shows or the image would be too large.
std::optional<BlurredImage> blurOffscreen(cairo_t* cairo, double radius, const std::optional<CGRect>& extent,
    const std::function<void(cairo_t*)>& draw)
{
    cairo_matrix_t ctm;
    cairo_get_matrix(cairo, &ctm);
    const double deviceScale = std::sqrt(std::abs(ctm.xx * ctm.yy - ctm.xy * ctm.yx));
    const double sigma = radius * deviceScale;
    const int reach = blurReach(radius, deviceScale);
    double x1, y1, x2, y2;
    deviceClipExtents(cairo, x1, y1, x2, y2);
    const DeviceBox clip = pixelBox(x1, y1, x2, y2);
    DeviceBox region = clip.expanded(reach);
    if (extent) {
        const CGAffineTransform toDevice { ctm.xx, ctm.yx, ctm.xy, ctm.yy, ctm.x0, ctm.y0 };
        const CGRect device = CGRectApplyAffineTransform(*extent, toDevice);
        const DeviceBox drawn = pixelBox(CGRectGetMinX(device), CGRectGetMinY(device), CGRectGetMaxX(device), CGRectGetMaxY(device));
        const DeviceBox shown = clip.intersection(drawn.expanded(reach));
        if (shown.isEmpty())
            return std::nullopt;
        region = shown.unionWith(drawn.intersection(clip.expanded(reach)));
    }
    const double width = region.right - region.left, height = region.bottom - region.top;
    if (clip.isEmpty() || region.isEmpty() || width > kMaxSurfaceSide || height > kMaxSurfaceSide || width * height > CGContext::kMaxBitmapPixels)
        return std::nullopt;
    // A wide blur leaves no detail finer than a fraction of its radius, so
    // the image is drawn and blurred that many times coarser and scaled back
    // up smoothly: the same picture for a fraction of the pixels.
    const double coarse = std::clamp(std::floor(sigma / kFinestBlurSigma), 1.0, kMaxBlurCoarseness);
    std::unique_ptr<cairo_surface_t, SurfaceRelease> surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32,
        static_cast<int>(std::ceil(width / coarse)), static_cast<int>(std::ceil(height / coarse))));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    cairo_t* offscreen = cairo_create(surface.get());
    cairo_scale(offscreen, 1 / coarse, 1 / coarse);
    cairo_translate(offscreen, -region.left, -region.top);
    cairo_transform(offscreen, &ctm);
    draw(offscreen);
    cairo_destroy(offscreen);
    blurImage(surface.get(), sigma / coarse);
    return BlurredImage { std::move(surface), region, coarse };
}

// The blurred image placed over its region of device space, scaled up
// smoothly; the caller sets the identity matrix.
cairo_pattern_t* devicePattern(const BlurredImage& image)
{
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image.surface.get());
    cairo_matrix_t toImage;
    cairo_matrix_init_scale(&toImage, 1 / image.coarse, 1 / image.coarse);
    cairo_matrix_translate(&toImage, -image.region.left, -image.region.top);
    cairo_pattern_set_matrix(pattern, &toImage);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    return pattern;
}

void clipToRegion(cairo_t* cairo, const BlurredImage& image)
{
    cairo_identity_matrix(cairo);
    const DeviceBox& region = image.region;
    cairo_rectangle(cairo, region.left, region.top, region.right - region.left, region.bottom - region.top);
    cairo_clip(cairo);
}

double deviceScaleOf(cairo_t* cairo)
{
    cairo_matrix_t ctm;
    cairo_get_matrix(cairo, &ctm);
    return std::sqrt(std::abs(ctm.xx * ctm.yy - ctm.xy * ctm.yx));
}

// Draws the layer blurred by its blur radius and composites it.
void drawBlurred(cairo_t* cairo, const CALayer& layer, const CALayer& presented, double opacity, cairo_operator_t op)
{
    const auto image = blurOffscreen(cairo, presented.blurRadius(), drawnExtent(layer, presented, deviceScaleOf(cairo)),
        [&](cairo_t* offscreen) { drawPlain(offscreen, layer, presented, 1); });
    if (!image)
        return;
    cairo_save(cairo);
    // A layer that masks to its bounds keeps its blurred picture within them
    // too: blurred, then clipped, so nothing spreads past its edges.
    if (presented.masksToBounds()) {
        addShape(cairo, CGRectStandardize(presented.bounds()), usableLength(presented.cornerRadius()));
        cairo_clip(cairo);
    }
    clipToRegion(cairo, *image);
    cairo_pattern_t* pattern = devicePattern(*image);
    cairo_set_source(cairo, pattern);
    cairo_set_operator(cairo, op);
    cairo_paint_with_alpha(cairo, opacity);
    cairo_pattern_destroy(pattern);
    cairo_restore(cairo);
}

constexpr std::string_view kOverlayBlendMode = "CIOverlayBlendMode";

cairo_operator_t compositingOperator(const CALayer& presented)
{
    return presented.compositingFilter() == kOverlayBlendMode ? CAIRO_OPERATOR_OVERLAY : CAIRO_OPERATOR_OVER;
}

// Everything the layer draws, in its own coordinates, with its blur and
// compositing filter: either draws the layer's subtree as one image.
void drawContent(cairo_t* cairo, const CALayer& layer, const CALayer& presented, double opacity)
{
    const cairo_operator_t op = compositingOperator(presented);
    if (presented.blurRadius() > 0) {
        drawBlurred(cairo, layer, presented, opacity, op);
        return;
    }
    if (op == CAIRO_OPERATOR_OVER) {
        drawPlain(cairo, layer, presented, opacity);
        return;
    }
    cairo_save(cairo);
    cairo_push_group(cairo);
    drawPlain(cairo, layer, presented, 1);
    cairo_pop_group_to_source(cairo);
    cairo_set_operator(cairo, op);
    cairo_paint_with_alpha(cairo, opacity);
    cairo_restore(cairo);
}

// The layer's shadow, below what drawContent draws: the alpha of all it
// draws, blurred and moved by the offset, in the shadow's colour.
bool castsShadow(const CALayer& presented)
{
    const auto& color = presented.shadowColor();
    const CGSize offset = presented.shadowOffset();
    return presented.shadowOpacity() > 0 && !presented.masksToBounds() && color && color->isFinite() && color->alpha > 0
        && std::isfinite(offset.width) && std::isfinite(offset.height);
}

void drawShadow(cairo_t* cairo, const CALayer& layer, const CALayer& presented, double opacity)
{
    if (!castsShadow(presented))
        return;
    const auto& color = presented.shadowColor();
    const double shadowOpacity = std::min(presented.shadowOpacity(), 1.0);
    const CGSize offset = presented.shadowOffset();
    const double radius = usableLength(presented.shadowRadius()) / 2;
    auto extent = drawnExtent(layer, presented, deviceScaleOf(cairo));
    if (extent)
        extent = CGRectOffset(*extent, offset.width, offset.height);
    const auto image = blurOffscreen(cairo, radius, extent, [&](cairo_t* offscreen) {
        cairo_translate(offscreen, offset.width, offset.height);
        drawContent(offscreen, layer, presented, 1);
    });
    if (!image)
        return;
    cairo_save(cairo);
    clipToRegion(cairo, *image);
    cairo_set_source_rgba(cairo, color->red, color->green, color->blue, color->alpha * shadowOpacity * opacity);
    cairo_pattern_t* pattern = devicePattern(*image);
    cairo_mask(cairo, pattern);
    cairo_pattern_destroy(pattern);
    cairo_restore(cairo);
}

// Premultiplied ARGB at (u, v) in pixels, between the four nearest pixel
// centres, the image's edge pixels extended outwards.
uint32_t sampleBilinear(const uint32_t* pixels, int stride, int width, int height, double u, double v)
{
    const double x = std::clamp(u - 0.5, 0.0, width - 1.0);
    const double y = std::clamp(v - 0.5, 0.0, height - 1.0);
    const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    const int x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
    const double fx = x - x0, fy = y - y0;
    const uint32_t p00 = pixels[y0 * stride + x0], p10 = pixels[y0 * stride + x1];
    const uint32_t p01 = pixels[y1 * stride + x0], p11 = pixels[y1 * stride + x1];
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        auto channel = [shift](uint32_t p) { return static_cast<double>((p >> shift) & 0xff); };
        const double top = channel(p00) + (channel(p10) - channel(p00)) * fx;
        const double bottom = channel(p01) + (channel(p11) - channel(p01)) * fx;
        result |= static_cast<uint32_t>(std::lround(top + (bottom - top) * fy)) << shift;
    }
    return result;
}

uint32_t scaled(uint32_t pixel, double coverage)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8)
        result |= static_cast<uint32_t>(std::lround(((pixel >> shift) & 0xff) * coverage)) << shift;
    return result;
}

// The device pixels the layer's bounds may cover: within the clip, and
// within the corners' box when they are all in front of the eye.
DeviceBox destinationBox(cairo_t* cairo, const PlaneMap& toDevice, const CGRect& bounds, double& deviceScale)
{
    double x1, y1, x2, y2;
    deviceClipExtents(cairo, x1, y1, x2, y2);
    const std::array<CGPoint, 4> corners = { bounds.origin, CGPointMake(CGRectGetMaxX(bounds), bounds.origin.y),
        CGPointMake(CGRectGetMaxX(bounds), CGRectGetMaxY(bounds)), CGPointMake(bounds.origin.x, CGRectGetMaxY(bounds)) };
    if (std::all_of(corners.begin(), corners.end(), [&](CGPoint p) { return toDevice.w(p) > 0; })) {
        std::array<CGPoint, 4> mapped;
        std::transform(corners.begin(), corners.end(), mapped.begin(), [&](CGPoint p) { return toDevice.apply(p); });
        double left = mapped[0].x, right = left, top = mapped[0].y, bottom = top, area = 0;
        for (size_t i = 0; i < mapped.size(); ++i) {
            left = std::min(left, mapped[i].x);
            right = std::max(right, mapped[i].x);
            top = std::min(top, mapped[i].y);
            bottom = std::max(bottom, mapped[i].y);
            const CGPoint& next = mapped[(i + 1) % mapped.size()];
            area += mapped[i].x * next.y - next.x * mapped[i].y;
        }
        x1 = std::max(x1, left);
        y1 = std::max(y1, top);
        x2 = std::min(x2, right);
        y2 = std::min(y2, bottom);
        // How many device pixels a point of the bounds spans, on average.
        deviceScale = std::sqrt(std::abs(area / 2) / (bounds.size.width * bounds.size.height));
    }
    return pixelBox(x1, y1, x2, y2);
}

// Draws the layer's bounds offscreen and maps each destination pixel back
// onto that image through the inverse of the projective map.
void drawWarped(cairo_t* cairo, const CALayer& layer, const CALayer& presented, const PlaneMap& map, double opacity)
{
    const CGRect bounds = CGRectStandardize(presented.bounds());
    if (CGRectIsEmpty(bounds))
        return;
    cairo_matrix_t ctm;
    cairo_get_matrix(cairo, &ctm);
    const PlaneMap toDevice = map.then(PlaneMap::affine({ ctm.xx, ctm.yx, ctm.xy, ctm.yy, ctm.x0, ctm.y0 }));
    if (!toDevice.isInvertible())
        return;
    double deviceScale = std::sqrt(std::abs(ctm.xx * ctm.yy - ctm.xy * ctm.yx));
    const DeviceBox box = destinationBox(cairo, toDevice, bounds, deviceScale);
    if (box.isEmpty())
        return;

    const double contentsScale = usableLength(presented.contentsScale());
    const double area = bounds.size.width * bounds.size.height;
    const double scale = std::min({ std::max({ std::sqrt(std::abs(ctm.xx * ctm.yy - ctm.xy * ctm.yx)), contentsScale, 1.0 }),
        std::sqrt(static_cast<double>(CGContext::kMaxBitmapPixels) / area), kMaxSurfaceSide / bounds.size.width,
        kMaxSurfaceSide / bounds.size.height });
    auto source = CGContext::createBitmap(bounds.size, scale, CGContext::Opaque::No);
    if (!source)
        return;
    source->translateBy(-bounds.origin.x, -bounds.origin.y);
    drawContent(source->cairo(), layer, presented, 1);
    cairo_surface_t* sourceSurface = cairo_get_target(source->cairo());
    cairo_surface_flush(sourceSurface);
    const auto* sourcePixels = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(sourceSurface));
    const int sourceStride = cairo_image_surface_get_stride(sourceSurface) / 4;
    const int sourceWidth = cairo_image_surface_get_width(sourceSurface);
    const int sourceHeight = cairo_image_surface_get_height(sourceSurface);

    const int width = box.right - box.left, height = box.bottom - box.top;
    cairo_surface_t* warped = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(warped) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(warped);
        return;
    }
    auto* pixels = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(warped));
    const int stride = cairo_image_surface_get_stride(warped) / 4;
    const PlaneMap inverse = toDevice.inverted();
    const unsigned edges = presented.edgeAntialiasingMask();
    const double minX = CGRectGetMinX(bounds), maxX = CGRectGetMaxX(bounds);
    const double minY = CGRectGetMinY(bounds), maxY = CGRectGetMaxY(bounds);
    // Antialiased edges fade over about one device pixel. Edges drawn hard
    // take the pixels whose centres lie on them at the minimum sides only,
    // so that strips sharing an edge share no pixel.
    auto fromMinimum = [&](double distance, unsigned edge) {
        if (edges & edge)
            return std::clamp(distance * deviceScale + 0.5, 0.0, 1.0);
        return distance >= 0 ? 1.0 : 0.0;
    };
    auto fromMaximum = [&](double distance, unsigned edge) {
        if (edges & edge)
            return std::clamp(distance * deviceScale + 0.5, 0.0, 1.0);
        return distance > 0 ? 1.0 : 0.0;
    };
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const CGPoint centre { box.left + column + 0.5, box.top + row + 0.5 };
            const CGPoint local = inverse.apply(centre);
            if (!isFinite(local) || !(toDevice.w(local) > 0))
                continue;
            const double cover = fromMinimum(local.x - minX, kCALayerLeftEdge) * fromMaximum(maxX - local.x, kCALayerRightEdge)
                * fromMinimum(local.y - minY, kCALayerBottomEdge) * fromMaximum(maxY - local.y, kCALayerTopEdge);
            if (cover <= 0)
                continue;
            const uint32_t sample = sampleBilinear(sourcePixels, sourceStride, sourceWidth, sourceHeight,
                (local.x - minX) * scale, (local.y - minY) * scale);
            pixels[row * stride + column] = cover < 1 ? scaled(sample, cover) : sample;
        }
    }
    cairo_surface_mark_dirty(warped);
    cairo_save(cairo);
    cairo_identity_matrix(cairo);
    cairo_set_source_surface(cairo, warped, box.left, box.top);
    cairo_paint_with_alpha(cairo, opacity);
    cairo_restore(cairo);
    cairo_surface_destroy(warped);
}

// The map from the layer's coordinates to its superlayer's: the anchor point
// goes to the position, the transform acts about it.
PlaneMap layerMap(const CALayer& presented)
{
    const CGRect bounds = presented.bounds();
    const CGPoint anchor { bounds.origin.x + presented.anchorPoint().x * bounds.size.width,
        bounds.origin.y + presented.anchorPoint().y * bounds.size.height };
    return PlaneMap::translation(-anchor.x, -anchor.y).then(PlaneMap::of(presented.transform())).then(PlaneMap::translation(presented.position().x, presented.position().y));
}

// The opacity to draw with, or nothing when the layer is not drawn at all.
std::optional<double> visibleOpacity(const CALayer& presented)
{
    const double opacity = presented.opacity();
    if (presented.isHidden() || !(opacity > 0) || !isFinite(presented.bounds()))
        return std::nullopt;
    return std::min(opacity, 1.0);
}

std::optional<Placement> placement(const CALayer& layer)
{
    auto presented = layer.presentationLayer();
    const auto opacity = visibleOpacity(*presented);
    if (!opacity || !isFinite(presented->position()) || !isFinite(presented->anchorPoint()))
        return std::nullopt;
    const PlaneMap map = layerMap(*presented);
    if (!map.isInvertible())
        return std::nullopt;
    return Placement { std::move(presented), *opacity, map };
}

bool drawsPlainly(const Placement& placement)
{
    const CALayer& presented = *placement.presented;
    return placement.map.isAffine() && !castsShadow(presented) && !(presented.blurRadius() > 0)
        && compositingOperator(presented) == CAIRO_OPERATOR_OVER;
}

void drawPlaced(cairo_t* cairo, const CALayer& layer, const Placement& placement)
{
    const CALayer& presented = *placement.presented;
    if (!placement.map.isAffine()) {
        drawWarped(cairo, layer, presented, placement.map, placement.opacity);
        return;
    }
    cairo_save(cairo);
    if (enterPlacement(cairo, placement)) {
        drawShadow(cairo, layer, presented, placement.opacity);
        drawContent(cairo, layer, presented, placement.opacity);
    }
    cairo_restore(cairo);
}

void drawLayer(cairo_t* cairo, const CALayer& layer)
{
    if (const auto shown = placement(layer))
        drawPlaced(cairo, layer, *shown);
}

} // namespace

void LayerRenderer::render(const CALayer& layer, cairo_t* cairo)
{
    drawLayer(cairo, layer);
}

void LayerRenderer::renderInLayerSpace(const CALayer& layer, cairo_t* cairo)
{
    const auto presented = layer.presentationLayer();
    if (const auto opacity = visibleOpacity(*presented))
        drawContent(cairo, layer, *presented, *opacity);
}
