#pragma once

#include "platform/graphics/CGImage.h"
#include "platform/graphics/Geometry.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// An immutable bitmap with its scale (pixels per point), so that its size is
// in points as layout sees it. Images may be shared and read from any thread.
class UIImage {
public:
    // The empty image: no bitmap, of size zero.
    static std::shared_ptr<UIImage> create();
    // Null when the file is missing, is not a regular file, is not a PNG or
    // JPEG, or is over the settings' image caps (imageMaximumBytes,
    // imageMaximumPixels). A scale that is not a positive finite number reads
    // as 1. Any thread.
    static std::shared_ptr<UIImage> imageWithContentsOfFile(const std::string& path, double scale = 1);
    // Decoded from PNG or JPEG bytes (ImageDecoder). Null for other or damaged
    // data and for images over the settings' pixel cap, which is checked
    // against the header before any pixel is decoded. Any thread.
    static std::shared_ptr<UIImage> imageWithData(std::string_view data, double scale = 1, std::string sourceURL = {});
    // The image of that name in the app's asset catalogue, a folder of PNGs
    // (Settings::assetCatalogPath()): "name@3x.png" at scale 3 on a 3x screen
    // (likewise 2x), else "name.png" at scale 1; the name may carry its
    // ".png" or not. Catalogue names are plain: an empty name, one with a
    // "/" or one that is "." or ".." (extension aside) finds nothing. Null
    // when nothing is found.
    static std::shared_ptr<UIImage> imageNamed(const std::string& name);
    // Null when `image` is null.
    static std::shared_ptr<UIImage> imageWithCGImage(std::shared_ptr<::CGImage> image, double scale, std::string sourceURL = {});

    // In points: the pixel size divided by the scale; zero without a bitmap.
    CGSize size() const;
    double scale() const { return m_scale; }
    // The file URL the image was read from; empty for an image made in memory.
    const std::string& sourceURL() const { return m_sourceURL; }
    // Null for the empty image.
    const std::shared_ptr<::CGImage>& CGImage() const { return m_image; }

    // A copy whose pixels are decoded ahead of drawing; null for an image
    // without pixels (the empty image, no width or no height). Any thread.
    std::shared_ptr<UIImage> imageByPreparingForDisplay() const;
    // Makes an image ready to be shown without further work on the main
    // thread and hands it to `completion` on a thread of the global queue;
    // null when this image has no bitmap. Bitmaps here are decoded already,
    // so the prepared image shares this one's.
    void prepareForDisplayWithCompletionHandler(std::function<void(std::shared_ptr<UIImage> prepared)> completion) const;

    // Stretched into `rect` of the current image context; nothing without one.
    // Main thread.
    void drawInRect(CGRect rect) const;

private:
    UIImage(std::shared_ptr<::CGImage> image, double scale, std::string sourceURL);

    std::shared_ptr<::CGImage> m_image;
    double m_scale;
    std::string m_sourceURL;
};
