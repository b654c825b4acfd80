/*
 * textureWithImage returns null for a null image instead of building a texture; size() reads the
 * image directly.
 */
#include "platform/spritekit/SKTexture.h"

#include "platform/uikit/UIImage.h"

std::shared_ptr<SKTexture> SKTexture::textureWithImage(std::shared_ptr<UIImage> image)
{
    if (!image)
        return nullptr;
    return std::make_shared<SKTexture>(std::move(image));
}

SKTexture::SKTexture(std::shared_ptr<UIImage> image)
    : m_image(std::move(image))
{
}

CGSize SKTexture::size() const
{
    return m_image->size();
}
