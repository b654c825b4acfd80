/*
 * Implements a Cairo bitmap context that behaves like Core Graphics. createBitmap checks the
 * requested size, makes an ARGB32 surface and a cairo_t whose first transform is the pixel scale.
 * The graphics state has two halves: Cairo's own saved state (transform, clip, source colour) and
 * a GState stack of image masks and interpolation quality, which saveGState and restoreGState push
 * and pop together. fillRect and drawImage draw through drawMasked, which renders into nested
 * groups and cuts each with one mask's alpha. Transforms that cannot be inverted are refused
 * through applyInvertibleTransform, so Cairo is not left in its error state.
 */
#include "platform/graphics/CGContext.h"

#include "platform/graphics/CairoTransform.h"

#include <cairo.h>

#include <cmath>
#include <cstring>

namespace {

// NaN fails both tests, so it is rejected along with infinities, zero and negatives.
bool isFinitePositive(double value)
{
    return std::isfinite(value) && value > 0;
}

cairo_filter_t filterFor(CGContext::InterpolationQuality quality)
{
    switch (quality) {
    case CGContext::InterpolationQuality::None:
        return CAIRO_FILTER_NEAREST;
    case CGContext::InterpolationQuality::Low:
        return CAIRO_FILTER_FAST;
    // Cairo's best filter costs tens of times more per pixel than bilinear,
    // and more the further an image is scaled; good costs what bilinear does
    // near the image's own size and averages the pixels when shrinking it.
    case CGContext::InterpolationQuality::Default:
    case CGContext::InterpolationQuality::Medium:
    case CGContext::InterpolationQuality::High:
        return CAIRO_FILTER_GOOD;
    }
    // Reached only for a value outside the enum's named cases.
    return CAIRO_FILTER_GOOD;
}

// From the image's pixels to `rect` of user space, bottom row first.
cairo_matrix_t imagePlacement(const CGRect& rect, const CGImage& image)
{
    // Pixel (0, 0) lands at (minX, maxY) and rows climb toward minY. For example, a 10 × 20 image
    // in {5, 5, 40, 40} gets xx = 4, yy = -2, x0 = 5, y0 = 45.
    cairo_matrix_t placement;
    cairo_matrix_init(&placement, rect.size.width / static_cast<double>(image.width()), 0, 0,
        -rect.size.height / static_cast<double>(image.height()), rect.origin.x, CGRectGetMaxY(rect));
    return placement;
}

bool hasPixels(const CGImage& image)
{
    return image.width() > 0 && image.height() > 0;
}

} // namespace

std::shared_ptr<CGContext> CGContext::createBitmap(CGSize sizeInPoints, double scale, Opaque opaque)
{
    if (!isFinitePositive(sizeInPoints.width) || !isFinitePositive(sizeInPoints.height) || !isFinitePositive(scale))
        return nullptr;
    // Rounding up covers partial pixels: 100.5 points at scale 2 gives 201 pixels, and 10.1 points
    // at scale 1 gives 11.
    const double width = std::ceil(sizeInPoints.width * scale);
    const double height = std::ceil(sizeInPoints.height * scale);
    // Each side is at least 1 after ceil, so this limit also keeps each side within int range for
    // the casts below.
    if (!std::isfinite(width * height) || width * height > static_cast<double>(kMaxBitmapPixels))
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
    // Cairo returns an error surface rather than null on failure, and that surface still has to be
    // destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    auto context = std::shared_ptr<CGContext>(new CGContext(surface, sizeInPoints, scale));
    // A new Cairo image surface starts as transparent black, so only opaque contexts need this
    // black paint.
    if (opaque == Opaque::Yes) {
        cairo_set_source_rgb(context->m_cairo, 0, 0, 0);
        cairo_paint(context->m_cairo);
    }
    return context;
}

CGContext::CGContext(cairo_surface_t* surface, CGSize size, double scale)
    : m_surface(surface)
    , m_cairo(cairo_create(surface))
    , m_size(size)
    , m_scale(scale)
{
    // Applied before anything else, so user-space units are points from here on.
    cairo_scale(m_cairo, scale, scale);
}

CGContext::~CGContext()
{
    cairo_destroy(m_cairo);
    cairo_surface_destroy(m_surface);
}

void CGContext::saveGState()
{
    cairo_save(m_cairo);
    // Both halves are pushed together, so restoreGState pops them in step.
    m_savedStates.push_back(m_state);
}

void CGContext::restoreGState()
{
    // An unmatched restore is ignored, which keeps Cairo from popping a state that saveGState
    // never pushed.
    if (m_savedStates.empty())
        return;
    cairo_restore(m_cairo);
    m_state = std::move(m_savedStates.back());
    m_savedStates.pop_back();
}

void CGContext::translateBy(double tx, double ty)
{
    concatCTM(CGAffineTransformMakeTranslation(tx, ty));
}

void CGContext::scaleBy(double sx, double sy)
{
    concatCTM(CGAffineTransformMakeScale(sx, sy));
}

void CGContext::concatCTM(const CGAffineTransform& transform)
{
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, transform.a, transform.b, transform.c, transform.d, transform.tx, transform.ty);
    applyInvertibleTransform(m_cairo, matrix);
}

void CGContext::clipToRect(CGRect rect)
{
    rect = CGRectStandardize(rect);
    cairo_rectangle(m_cairo, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_clip(m_cairo);
}

void CGContext::clipToMask(CGRect rect, std::shared_ptr<CGImage> mask)
{
    rect = CGRectStandardize(rect);
    // The rect clip comes first; a missing or pixel-less mask, or an empty rect, then clips away
    // everything.
    clipToRect(rect);
    if (!mask || !hasPixels(*mask) || CGRectIsEmpty(rect)) {
        clipToRect(CGRectZero);
        return;
    }
    // The mask is fixed in device pixels, because drawMasked applies it under the identity matrix,
    // so later changes to the transform do not move it.
    cairo_matrix_t userToDevice;
    cairo_get_matrix(m_cairo, &userToDevice);
    const cairo_matrix_t placement = imagePlacement(rect, *mask);
    cairo_matrix_t imageToDevice;
    cairo_matrix_multiply(&imageToDevice, &placement, &userToDevice);
    // A placement that collapses under the current transform, such as a zero scale, leaves nothing
    // visible.
    if (cairo_matrix_invert(&imageToDevice) != CAIRO_STATUS_SUCCESS) {
        clipToRect(CGRectZero);
        return;
    }
    const cairo_matrix_t& m = imageToDevice;
    // Cairo's xx, yx, xy, yy are Core Graphics' a, b, c, d. Because the mask is stored in m_state,
    // restoreGState drops it.
    m_state.masks.push_back(Mask { std::move(mask), CGAffineTransformMake(m.xx, m.yx, m.xy, m.yy, m.x0, m.y0) });
}

void CGContext::setFillColor(const RGBAColor& color)
{
    // The colour becomes Cairo's source, so it is saved with Cairo's state and not with GState.
    cairo_set_source_rgba(m_cairo, color.red, color.green, color.blue, color.alpha);
}

void CGContext::setInterpolationQuality(InterpolationQuality quality)
{
    m_state.interpolation = quality;
}

void CGContext::fillRect(CGRect rect)
{
    rect = CGRectStandardize(rect);
    drawMasked([&] {
        cairo_rectangle(m_cairo, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
        cairo_fill(m_cairo);
    });
}

void CGContext::drawImage(CGRect rect, const CGImage& image)
{
    rect = CGRectStandardize(rect);
    // Skipping empty rects and images also avoids dividing by zero in imagePlacement.
    if (CGRectIsEmpty(rect) || !hasPixels(image))
        return;
    drawMasked([&] {
        // This local save keeps the rect clip and the image transform confined to this one draw.
        cairo_save(m_cairo);
        cairo_rectangle(m_cairo, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
        cairo_clip(m_cairo);
        if (applyInvertibleTransform(m_cairo, imagePlacement(rect, image))) {
            cairo_set_source_surface(m_cairo, image.surface(), 0, 0);
            // PAD repeats the edge pixels outward, so filtering does not fade the image's border
            // toward transparent.
            cairo_pattern_set_extend(cairo_get_source(m_cairo), CAIRO_EXTEND_PAD);
            cairo_pattern_set_filter(cairo_get_source(m_cairo), filterFor(m_state.interpolation));
            cairo_paint(m_cairo);
        }
        cairo_restore(m_cairo);
    });
}

void CGContext::drawMasked(const std::function<void()>& draw)
{
    if (m_state.masks.empty()) {
        draw();
        return;
    }
    // The group keeps the drawing until every mask has cut it; the outer
    // save keeps the fill colour, which popping the group replaces.
    cairo_save(m_cairo);
    // One group per mask. With masks m0 and m1, the drawing lands in the inner group; the first
    // pop masks it with m1 into the outer group, and the second pop masks that with m0 onto the
    // surface.
    for (size_t i = 0; i < m_state.masks.size(); ++i)
        cairo_push_group(m_cairo);
    draw();
    for (auto mask = m_state.masks.rbegin(); mask != m_state.masks.rend(); ++mask) {
        cairo_pop_group_to_source(m_cairo);
        cairo_save(m_cairo);
        // Under the identity matrix user space is device space, so each stored deviceToImage
        // serves directly as the pattern matrix.
        cairo_identity_matrix(m_cairo);
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(mask->image->surface());
        const CGAffineTransform& t = mask->deviceToImage;
        cairo_matrix_t matrix;
        cairo_matrix_init(&matrix, t.a, t.b, t.c, t.d, t.tx, t.ty);
        cairo_pattern_set_matrix(pattern, &matrix);
        cairo_mask(m_cairo, pattern);
        cairo_pattern_destroy(pattern);
        cairo_restore(m_cairo);
    }
    // This restores the fill source that the last pop_group_to_source replaced.
    cairo_restore(m_cairo);
}

std::shared_ptr<CGImage> CGContext::makeImage() const
{
    // Flushing writes pending drawing out to memory before the bytes are copied.
    cairo_surface_flush(m_surface);
    const int width = cairo_image_surface_get_width(m_surface);
    const int height = cairo_image_surface_get_height(m_surface);
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(copy);
        return nullptr;
    }
    // The same format and width give the same stride.
    std::memcpy(cairo_image_surface_get_data(copy), cairo_image_surface_get_data(m_surface),
        static_cast<size_t>(cairo_image_surface_get_stride(m_surface)) * static_cast<size_t>(height));
    cairo_surface_mark_dirty(copy);
    // create takes its own reference, so the reference from cairo_image_surface_create is released
    // next.
    auto image = CGImage::create(copy);
    cairo_surface_destroy(copy);
    return image;
}
