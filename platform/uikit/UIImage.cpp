/*
 * Builds UIImages from files, bytes, catalogue names or bitmaps; the non-null paths end in the
 * private constructor, which turns an unusable scale into 1. Reads and decodes are bounded by the
 * settings' byte and pixel caps. Drawing flips the current image context so bitmaps land upright,
 * and size() divides pixels by the scale.
 */
#include "platform/uikit/UIImage.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RegularFile.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/ImageDecoder.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIScreen.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The settings' pixel cap, as a count the decoder checks headers against.
size_t maximumPixels()
{
    const double cap = Settings::shared().imageMaximumPixels;
    // A cap that is zero, negative or NaN gives 0; huge or infinite caps are bounded at 1e18
    // before the conversion to size_t.
    return cap > 0 ? static_cast<size_t>(std::min(cap, 1e18)) : 0;
}

double usableScale(double scale)
{
    // NaN, infinities, zero and negatives all become 1, so a scale of -2 gives 1 and size() never
    // divides by zero.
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
    // Built with new because the constructor is private, which std::make_shared cannot reach.
    return std::shared_ptr<UIImage>(new UIImage(nullptr, 1, {}));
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

std::shared_ptr<UIImage> UIImage::imageWithData(std::string_view data, double scale, std::string sourceURL)
{
    return imageWithCGImage(ImageDecoder::decode(data, maximumPixels()), scale, std::move(sourceURL));
}

std::shared_ptr<UIImage> UIImage::imageByPreparingForDisplay() const
{
    if (!m_image || m_image->width() == 0 || m_image->height() == 0)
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

std::shared_ptr<UIImage> UIImage::imageNamed(const std::string& given)
{
    constexpr std::string_view kExtension = ".png";
    // "icon.png" becomes "icon"; "..png" becomes ".." and is then rejected below.
    const std::string name = given.ends_with(kExtension) ? given.substr(0, given.size() - kExtension.size()) : given;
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
    // Saving and restoring keeps the flip out of later drawing. For rect (10, 20, 30, 40) the
    // origin moves to (10, 60) and y flips, so the image fills y 20 to 60.
    context->saveGState();
    context->translateBy(rect.origin.x, CGRectGetMaxY(rect));
    context->scaleBy(1, -1);
    context->drawImage(CGRectMake(0, 0, rect.size.width, rect.size.height), *m_image);
    context->restoreGState();
}

void UIImage::prepareForDisplayWithCompletionHandler(std::function<void(std::shared_ptr<UIImage> prepared)> completion) const
{
    // Captures the bitmap and scale by value, so the task does not depend on this UIImage still
    // existing when it runs.
    DispatchQueue::global()->async([image = m_image, scale = m_scale, completion = std::move(completion)] {
        completion(UIImage::imageWithCGImage(image, scale));
    });
}

CGSize UIImage::size() const
{
    if (!m_image)
        return CGSizeZero;
    // A 200 by 100 pixel bitmap at scale 2 measures 100 by 50 points.
    return CGSizeMake(static_cast<double>(m_image->width()) / m_scale, static_cast<double>(m_image->height()) / m_scale);
}
