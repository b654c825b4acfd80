#include "platform/graphics/CGContext.h"

#include "platform/graphics/CairoTransform.h"

#include <cairo.h>

#include <cmath>
#include <cstring>

namespace {

bool isFinitePositive(double value)
{
    return std::isfinite(value) && value > 0;
}

} // namespace

std::shared_ptr<CGContext> CGContext::createBitmap(CGSize sizeInPoints, double scale, Opaque opaque)
{
    if (!isFinitePositive(sizeInPoints.width) || !isFinitePositive(sizeInPoints.height) || !isFinitePositive(scale))
        return nullptr;
    const double width = std::ceil(sizeInPoints.width * scale);
    const double height = std::ceil(sizeInPoints.height * scale);
    if (!std::isfinite(width * height) || width * height > static_cast<double>(kMaxBitmapPixels))
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    auto context = std::shared_ptr<CGContext>(new CGContext(surface, sizeInPoints, scale));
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
}

void CGContext::restoreGState()
{
    cairo_restore(m_cairo);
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

void CGContext::setFillColor(const RGBAColor& color)
{
    cairo_set_source_rgba(m_cairo, color.red, color.green, color.blue, color.alpha);
}

void CGContext::fillRect(CGRect rect)
{
    rect = CGRectStandardize(rect);
    cairo_rectangle(m_cairo, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_fill(m_cairo);
}

void CGContext::drawImage(CGRect rect, const CGImage& image)
{
    rect = CGRectStandardize(rect);
    if (!CGRectIsEmpty(rect))
        image.paint(m_cairo, rect, 1);
}

std::shared_ptr<CGImage> CGContext::makeImage() const
{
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
    auto image = CGImage::create(copy);
    cairo_surface_destroy(copy);
    return image;
}
