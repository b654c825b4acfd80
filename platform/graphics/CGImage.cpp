/*
 * Wraps an ARGB32 Cairo image surface as an immutable image that holds its own reference, and
 * reads from it. cropping copies rows into a new surface, colorAt undoes premultiplication for one
 * pixel, and paint stretches the image over a rect of a cairo_t. The size is cached at
 * construction.
 */
#include "platform/graphics/CGImage.h"

#include "platform/graphics/CairoTransform.h"

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstring>

std::shared_ptr<CGImage> CGImage::create(cairo_surface_t* surface)
{
    // Rejects any surface that cannot be read as 4-byte premultiplied pixels.
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE
        || cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
        return nullptr;
    // The image takes its own reference; the caller still owns and releases theirs.
    return std::shared_ptr<CGImage>(new CGImage(cairo_surface_reference(surface)));
}

CGImage::CGImage(cairo_surface_t* surface)
    : m_surface(surface)
    , m_width(static_cast<size_t>(cairo_image_surface_get_width(surface)))
    , m_height(static_cast<size_t>(cairo_image_surface_get_height(surface)))
{
    // Readers on other threads find the pixels written out.
    cairo_surface_flush(m_surface);
}

CGImage::~CGImage()
{
    cairo_surface_destroy(m_surface);
}

std::shared_ptr<CGImage> CGImage::cropping(CGRect pixelRect) const
{
    const CGRect rect = CGRectStandardize(pixelRect);
    if (!std::isfinite(rect.origin.x) || !std::isfinite(rect.origin.y) || !std::isfinite(rect.size.width) || !std::isfinite(rect.size.height))
        return nullptr;
    // Fractional edges grow outward, and the result is cut to the image. For example, {-2.5, 1.2,
    // 10, 3} on an 8 × 8 image becomes {-3, 1, 11, 4}, then {0, 1, 8, 4}.
    const CGRect cut = CGRectIntersection(CGRectIntegral(rect), CGRectMake(0, 0, static_cast<double>(m_width), static_cast<double>(m_height)));
    // Disjoint rects give CGRectNull, and rects that only touch give a zero-size rect; both count
    // as empty.
    if (CGRectIsEmpty(cut))
        return nullptr;
    const int left = static_cast<int>(cut.origin.x), top = static_cast<int>(cut.origin.y);
    const int width = static_cast<int>(cut.size.width), height = static_cast<int>(cut.size.height);
    cairo_surface_t* cropped = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(cropped) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(cropped);
        return nullptr;
    }
    // A narrower crop can have a smaller stride than the source, so rows are copied one at a time,
    // 4 bytes per pixel.
    const int sourceStride = cairo_image_surface_get_stride(m_surface);
    const int stride = cairo_image_surface_get_stride(cropped);
    const unsigned char* source = cairo_image_surface_get_data(m_surface) + static_cast<ptrdiff_t>(top) * sourceStride + left * 4;
    unsigned char* target = cairo_image_surface_get_data(cropped);
    for (int row = 0; row < height; ++row)
        std::memcpy(target + static_cast<ptrdiff_t>(row) * stride, source + static_cast<ptrdiff_t>(row) * sourceStride, static_cast<size_t>(width) * 4);
    // Tells Cairo its data was written directly.
    cairo_surface_mark_dirty(cropped);
    auto image = create(cropped);
    // Drops the creation reference; the image keeps its own.
    cairo_surface_destroy(cropped);
    return image;
}

RGBAColor CGImage::colorAt(size_t x, size_t y) const
{
    if (x >= m_width || y >= m_height)
        return { 0, 0, 0, 0 };
    const unsigned char* row = cairo_image_surface_get_data(m_surface) + y * static_cast<size_t>(cairo_image_surface_get_stride(m_surface));
    uint32_t pixel;
    // ARGB32 pixels are native-endian 32-bit words with alpha in the top byte; memcpy reads one
    // without alignment assumptions.
    std::memcpy(&pixel, row + x * 4, 4);
    const double alpha = (pixel >> 24) / 255.0;
    // Returning transparent black for a fully transparent pixel avoids dividing by zero below.
    if (alpha == 0)
        return { 0, 0, 0, 0 };
    // Undoes premultiplication: the pixel 0x80400000 has alpha 128/255 and red 64/255 ÷ 128/255 =
    // 0.5.
    auto channel = [&](int shift) { return ((pixel >> shift) & 0xff) / 255.0 / alpha; };
    return { channel(16), channel(8), channel(0), alpha };
}

void CGImage::paint(cairo_t* cairo, const CGRect& rect, double opacity) const
{
    if (m_width == 0 || m_height == 0)
        return;
    cairo_save(cairo);
    cairo_rectangle(cairo, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_clip(cairo);
    cairo_matrix_t stretch;
    // Unlike CGContext::drawImage, there is no flip here: the first row lands at the rect's
    // minimum y.
    cairo_matrix_init(&stretch, rect.size.width / static_cast<double>(m_width), 0, 0,
        rect.size.height / static_cast<double>(m_height), rect.origin.x, rect.origin.y);
    // A zero-size rect, or one that collapses under the current transform, paints nothing.
    if (applyInvertibleTransform(cairo, stretch)) {
        cairo_set_source_surface(cairo, m_surface, 0, 0);
        cairo_pattern_set_extend(cairo_get_source(cairo), CAIRO_EXTEND_PAD);
        cairo_paint_with_alpha(cairo, opacity);
    }
    cairo_restore(cairo);
}
