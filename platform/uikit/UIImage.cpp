#include "platform/uikit/UIImage.h"

#include "platform/foundation/URL.h"

#include <cairo.h>

#include <cmath>

namespace {

double usableScale(double scale)
{
    return std::isfinite(scale) && scale > 0 ? scale : 1;
}

} // namespace

UIImage::UIImage(cairo_surface_t* image, double scale, std::string sourceURL)
    : m_image(image)
    , m_scale(usableScale(scale))
    , m_sourceURL(std::move(sourceURL))
{
}

UIImage::~UIImage()
{
    cairo_surface_destroy(m_image);
}

std::shared_ptr<UIImage> UIImage::imageWithContentsOfFile(const std::string& path, double scale)
{
    cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return nullptr;
    }
    auto url = NSURL::fileURLWithPath(path);
    return std::shared_ptr<UIImage>(new UIImage(image, scale, url ? url->absoluteString() : std::string()));
}

std::shared_ptr<UIImage> UIImage::imageWithCGImage(cairo_surface_t* image, double scale, std::string sourceURL)
{
    if (!image || cairo_surface_status(image) != CAIRO_STATUS_SUCCESS || cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE)
        return nullptr;
    return std::shared_ptr<UIImage>(new UIImage(cairo_surface_reference(image), scale, std::move(sourceURL)));
}

CGSize UIImage::size() const
{
    return CGSizeMake(cairo_image_surface_get_width(m_image) / m_scale, cairo_image_surface_get_height(m_image) / m_scale);
}
