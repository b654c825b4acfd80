/*
 * Renders a layer to an image, fills an image's silhouette with a colour, and outlines an image by
 * stamping that tinted silhouette around a circle beneath the original. Each function draws into a
 * fresh bitmap context of its own. When a context or image cannot be made, it returns its input or
 * an empty image. outlined builds on tinted and detects tinted's failure by pointer identity.
 */
#include "Vorn/StickerImage.h"

#include "platform/graphics/CGContext.h"

#include <algorithm>
#include <cmath>

namespace {

// Core Graphics' own orientation, in which images draw upright.
void flipVertically(CGContext& context, double height)
{
    context.translateBy(0, height);
    context.scaleBy(1, -1);
}

// What the context holds at its scale, or `fallback` when it holds nothing.
std::shared_ptr<UIImage> imageOf(const CGContext& context, const std::shared_ptr<UIImage>& fallback)
{
    // The image keeps the context's scale, so its point size matches what was drawn.
    auto image = UIImage::imageWithCGImage(context.makeImage(), context.scale());
    return image ? image : fallback;
}

} // namespace

std::shared_ptr<UIImage> imageOfLayer(const CALayer& layer, double scale)
{
    auto context = CGContext::createBitmap(layer.bounds().size, scale, CGContext::Opaque::No);
    if (!context)
        return UIImage::create();
    layer.renderInContext(*context);
    return imageOf(*context, UIImage::create());
}

std::shared_ptr<UIImage> tinted(const std::shared_ptr<UIImage>& image, const UIColor& color)
{
    if (!image->CGImage())
        return image;
    const CGSize size = image->size();
    auto context = CGContext::createBitmap(size, image->scale(), CGContext::Opaque::No);
    if (!context)
        return image;
    flipVertically(*context, size.height);
    const CGRect rect = CGRectMake(0, 0, size.width, size.height);
    // Clipping to the image as a mask limits the fill to its opaque pixels, at their alpha.
    context->clipToMask(rect, image->CGImage());
    context->setFillColor(color.CGColor());
    context->fillRect(rect);
    return imageOf(*context, image);
}

std::shared_ptr<UIImage> outlined(const std::shared_ptr<UIImage>& image, const UIColor& color, double thickness, int angleStepDegrees)
{
    if (!image->CGImage() || !(thickness > 0))
        return image;
    const auto silhouette = tinted(image, color);
    // tinted hands its input back when it cannot draw.
    if (silhouette == image)
        return image;
    const CGSize size = image->size();
    // The rect is rounded outward to whole points: a thickness of 4.8 with width 100 gives x from
    // 4 to 105.
    const CGRect rect = CGRectIntegral(CGRectMake(thickness, thickness, size.width, size.height));
    const CGSize canvas = CGSizeMake(size.width + 2 * thickness, size.height + 2 * thickness);
    auto context = CGContext::createBitmap(canvas, image->scale(), CGContext::Opaque::No);
    if (!context)
        return image;
    flipVertically(*context, canvas.height);
    context->setInterpolationQuality(CGContext::InterpolationQuality::High);
    // A step of 10 stamps 36 copies; a zero or negative step counts as 1, giving 360.
    for (int angle = 0; angle < 360; angle += std::max(angleStepDegrees, 1)) {
        const double radians = angle * M_PI / 180;
        const double dx = thickness * std::cos(radians), dy = thickness * std::sin(radians);
        // Each copy is offset by a translation that is then undone, so the next angle starts from
        // the same transform.
        context->translateBy(dx, dy);
        context->drawImage(rect, *silhouette->CGImage());
        context->translateBy(-dx, -dy);
    }
    // The original goes last, on top of the ring of silhouettes.
    context->drawImage(rect, *image->CGImage());
    return imageOf(*context, image);
}
