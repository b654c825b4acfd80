#pragma once

#include "platform/graphics/Geometry.h"

#include <memory>

class UIImage;

// An image for sprites. One texture may be shared by any number of sprites.
class SKTexture {
public:
    // Null when `image` is null.
    static std::shared_ptr<SKTexture> textureWithImage(std::shared_ptr<UIImage> image);

    // In points, as the image's size.
    CGSize size() const;
    const std::shared_ptr<UIImage>& image() const { return m_image; }

    explicit SKTexture(std::shared_ptr<UIImage> image);

private:
    std::shared_ptr<UIImage> m_image;
};
