#include "platform/uikit/UIImage.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/URL.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIScreen.h"

#include <cairo.h>

#include <cmath>

namespace {

double usableScale(double scale)
{
    return std::isfinite(scale) && scale > 0 ? scale : 1;
}

} // namespace

UIImage::UIImage(std::shared_ptr<::CGImage> image, double scale, std::string sourceURL)
    : m_image(std::move(image))
    , m_scale(usableScale(scale))
    , m_sourceURL(std::move(sourceURL))
{
}

std::shared_ptr<UIImage> UIImage::create()
{
    return std::shared_ptr<UIImage>(new UIImage(nullptr, 1, {}));
}

std::shared_ptr<UIImage> UIImage::imageWithContentsOfFile(const std::string& path, double scale)
{
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // PNGs without alpha load as RGB24; images are ARGB32 throughout.
    if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
        cairo_surface_t* converted = cairo_image_surface_create(CAIRO_FORMAT_ARGB32,
            cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface));
        cairo_t* cairo = cairo_create(converted);
        cairo_set_source_surface(cairo, surface, 0, 0);
        cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cairo);
        cairo_destroy(cairo);
        cairo_surface_destroy(surface);
        surface = converted;
    }
    auto image = ::CGImage::create(surface);
    cairo_surface_destroy(surface);
    if (!image)
        return nullptr;
    auto url = NSURL::fileURLWithPath(path);
    return std::shared_ptr<UIImage>(new UIImage(std::move(image), scale, url ? url->absoluteString() : std::string()));
}

std::shared_ptr<UIImage> UIImage::imageWithCGImage(std::shared_ptr<::CGImage> image, double scale, std::string sourceURL)
{
    if (!image)
        return nullptr;
    return std::shared_ptr<UIImage>(new UIImage(std::move(image), scale, std::move(sourceURL)));
}

std::shared_ptr<UIImage> UIImage::imageNamed(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
        return nullptr;
    const std::string base = Settings::shared().assetCatalogPath() + "/" + name;
    const double screenScale = UIScreen::mainScreen()->scale();
    if (screenScale == 2 || screenScale == 3) {
        if (auto image = imageWithContentsOfFile(base + (screenScale == 3 ? "@3x.png" : "@2x.png"), screenScale))
            return image;
    }
    return imageWithContentsOfFile(base + ".png");
}

void UIImage::drawInRect(CGRect rect) const
{
    auto context = UIGraphicsGetCurrentContext();
    if (!context || !m_image)
        return;
    // Core Graphics draws images bottom row first; UIKit's drawing is upright.
    rect = CGRectStandardize(rect);
    context->saveGState();
    context->translateBy(rect.origin.x, CGRectGetMaxY(rect));
    context->scaleBy(1, -1);
    context->drawImage(CGRectMake(0, 0, rect.size.width, rect.size.height), *m_image);
    context->restoreGState();
}

void UIImage::prepareForDisplayWithCompletionHandler(std::function<void(std::shared_ptr<UIImage> prepared)> completion) const
{
    DispatchQueue::global()->async([image = m_image, scale = m_scale, completion = std::move(completion)] {
        completion(UIImage::imageWithCGImage(image, scale));
    });
}

CGSize UIImage::size() const
{
    if (!m_image)
        return CGSizeZero;
    return CGSizeMake(static_cast<double>(m_image->width()) / m_scale, static_cast<double>(m_image->height()) / m_scale);
}
