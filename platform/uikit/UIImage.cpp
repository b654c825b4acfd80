#include "platform/uikit/UIImage.h"

#include "platform/foundation/RegularFile.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/URL.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIScreen.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

namespace {

// The width and height a PNG's header declares, read before any decoding so
// that a small file cannot claim a giant bitmap.
std::optional<std::pair<uint32_t, uint32_t>> pngPixelSize(const std::string& data)
{
    static constexpr unsigned char kSignature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    // Signature, chunk length, "IHDR", width, height.
    if (data.size() < 24 || std::memcmp(data.data(), kSignature, sizeof kSignature) != 0 || data.compare(12, 4, "IHDR") != 0)
        return std::nullopt;
    auto bigEndian = [&](size_t offset) {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i)
            value = (value << 8) | static_cast<unsigned char>(data[offset + i]);
        return value;
    };
    return std::pair { bigEndian(16), bigEndian(20) };
}

struct PNGReader {
    const std::string& data;
    size_t offset;
};

cairo_status_t readPNG(void* closure, unsigned char* target, unsigned int length)
{
    auto& reader = *static_cast<PNGReader*>(closure);
    if (length > reader.data.size() - reader.offset)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(target, reader.data.data() + reader.offset, length);
    reader.offset += length;
    return CAIRO_STATUS_SUCCESS;
}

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

std::shared_ptr<UIImage> UIImage::imageWithContentsOfFile(const std::string& path, double scale)
{
    const double maximumBytes = Settings::shared().imageMaximumBytes;
    std::string error;
    auto data = RegularFile::contents(path, maximumBytes > 0 ? static_cast<size_t>(std::min(maximumBytes, 1e18)) : 0, error);
    if (!data)
        return nullptr;
    auto url = NSURL::fileURLWithPath(path);
    return imageWithData(*data, scale, url ? url->absoluteString() : std::string());
}

std::shared_ptr<UIImage> UIImage::imageWithData(const std::string& data, double scale, std::string sourceURL)
{
    const auto size = pngPixelSize(data);
    if (!size || static_cast<double>(size->first) * static_cast<double>(size->second) > Settings::shared().imageMaximumPixels)
        return nullptr;
    PNGReader reader { data, 0 };
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readPNG, &reader);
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
    return std::shared_ptr<UIImage>(new UIImage(std::move(image), scale, std::move(sourceURL)));
}

std::shared_ptr<UIImage> UIImage::imageByPreparingForDisplay() const
{
    if (m_image->width() == 0 || m_image->height() == 0)
        return nullptr;
    auto copy = m_image->cropping(CGRectMake(0, 0, static_cast<double>(m_image->width()), static_cast<double>(m_image->height())));
    if (!copy)
        return nullptr;
    return std::shared_ptr<UIImage>(new UIImage(std::move(copy), m_scale, m_sourceURL));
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
    if (auto context = UIGraphicsGetCurrentContext())
        context->drawImage(rect, *m_image);
}

CGSize UIImage::size() const
{
    return CGSizeMake(static_cast<double>(m_image->width()) / m_scale, static_cast<double>(m_image->height()) / m_scale);
}
