#pragma once

#include "platform/graphics/Geometry.h"

#include <memory>
#include <string>

typedef struct _cairo_surface cairo_surface_t;

// An immutable bitmap with its scale (pixels per point), so that its size is
// in points as layout sees it. Images may be shared and read from any thread.
class UIImage {
public:
    // Null when the file is missing or is not a PNG. A scale that is not a
    // positive finite number reads as 1.
    static std::shared_ptr<UIImage> imageWithContentsOfFile(const std::string& path, double scale = 1);
    // Takes its own reference to `image`, an image surface. Null when
    // `image` is null or in an error state.
    static std::shared_ptr<UIImage> imageWithCGImage(cairo_surface_t* image, double scale, std::string sourceURL = {});

    // In points: the pixel size divided by the scale.
    CGSize size() const;
    double scale() const { return m_scale; }
    // The file URL the image was read from; empty for an image made in memory.
    const std::string& sourceURL() const { return m_sourceURL; }
    cairo_surface_t* CGImage() const { return m_image; }

    ~UIImage();
    UIImage(const UIImage&) = delete;
    UIImage& operator=(const UIImage&) = delete;

private:
    UIImage(cairo_surface_t* image, double scale, std::string sourceURL);

    cairo_surface_t* m_image;
    double m_scale;
    std::string m_sourceURL;
};
