/*
 * Resolves a JavaScript image source to a local file path, reads the file, and adjusts the image's
 * scale from the source's size hints. image() chooses between packagedAssetPath(), which resolves
 * inside the folder from packagedAssetFolder(), and filePath(). It then hands the path and the
 * original source to imageFromFile().
 */
#include "framework/ImageConverter.h"

#include "framework/Converters.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/URL.h"

#include <cmath>
#include <optional>

namespace {

std::optional<double> positiveNumber(const Value& value)
{
    if (!value.isNumber() || !std::isfinite(value.asNumber()) || value.asNumber() <= 0)
        return std::nullopt;
    return value.asNumber();
}

// A local file path for `uri`, or nullopt when it names nothing on this machine.
std::optional<std::string> filePath(const std::string& uri)
{
    // An absolute path is used as given, without URL parsing.
    if (uri.starts_with('/'))
        return uri;
    auto url = NSURL::URLWithString(uri);
    if (!url || !url->isFileURL() || url->path().empty())
        return std::nullopt;
    return url->path();
}

std::optional<std::string> packagedAssetPath(const std::string& name)
{
    if (name.empty() || name.starts_with('/'))
        return std::nullopt;
    std::string lastSegment;
    std::size_t start = 0;
    // Walks every slash-separated segment, refuses the name if any segment is "..", and leaves the
    // final segment in lastSegment.
    for (;;) {
        const auto end = name.find('/', start);
        lastSegment = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (lastSegment == "..")
            return std::nullopt;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    const std::string folder = ImageConverter::packagedAssetFolder();
    if (folder.empty())
        return std::nullopt;
    // The extension test looks only at the last segment: "icons/back" becomes "icons/back.png",
    // and "v1.2/icon" still gets ".png".
    const bool hasExtension = lastSegment.find('.') != std::string::npos;
    return folder + "/" + name + (hasExtension ? "" : ".png");
}

std::shared_ptr<UIImage> imageFromFile(const std::string& path, const Value& source)
{
    auto image = UIImage::imageWithContentsOfFile(path);
    if (!image || !source.isDictionary())
        return image;
    double scale = 1;
    // Scale is used first, then width, then height; for example, a 60-pixel-wide file with width
    // 20 gives scale 3.
    if (auto given = positiveNumber(source["scale"]))
        scale = *given;
    else if (auto width = positiveNumber(source["width"]))
        scale = static_cast<double>(image->CGImage()->width()) / *width;
    else if (auto height = positiveNumber(source["height"]))
        scale = static_cast<double>(image->CGImage()->height()) / *height;
    // When the scale already matches, the loaded image is returned unchanged instead of being
    // rebuilt.
    if (scale == image->scale())
        return image;
    return UIImage::imageWithCGImage(image->CGImage(), scale, image->sourceURL());
}

} // namespace

std::string ImageConverter::packagedAssetFolder()
{
    std::string bundleURL = Settings::shared().bundleURL;
    // With no configured bundle URL, the sample bundle URL is used instead.
    if (bundleURL.empty())
        bundleURL = Settings::sampleBundleURL();
    auto url = NSURL::URLWithString(bundleURL);
    if (!url || !url->isFileURL())
        return {};
    const std::string path = url->path();
    // Replaces the bundle's file name with "assets": "/x/main.jsbundle" gives "/x/assets".
    return path.substr(0, path.find_last_of('/')) + "/assets";
}

std::shared_ptr<UIImage> ImageConverter::image(const Value& value)
{
    const Value& uri = value.isDictionary() ? value["uri"] : value;
    if (!uri.isString())
        return nullptr;
    // Because this goes through Converters::boolean, a number such as 1 also marks a packaged
    // asset, while the string "true" does not.
    const bool packaged = value.isDictionary() && Converters::boolean(value["__packager_asset"]).value_or(false);
    auto path = packaged ? packagedAssetPath(uri.asString()) : filePath(uri.asString());
    if (!path)
        return nullptr;
    return imageFromFile(*path, value);
}
