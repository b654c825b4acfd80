#pragma once

#include "platform/graphics/CGImage.h"

#include <cstddef>
#include <memory>
#include <string_view>

// Turns encoded image bytes into an image: PNG through libpng, JPEG through
// libjpeg. Any thread.
class ImageDecoder {
public:
    // Null for any other format, damaged or truncated data, and images of
    // more than `maximumPixels` pixels, which are refused from their header
    // before any pixel is decoded.
    static std::shared_ptr<CGImage> decode(std::string_view bytes, size_t maximumPixels);
};
