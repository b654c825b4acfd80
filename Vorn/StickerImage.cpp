#include "Vorn/StickerImage.h"

#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIScreen.h"

#include <algorithm>
#include <cmath>

namespace {

// Core Graphics' own orientation, in which images draw upright.
void flipVertically(CGContext& context, double height)
{
    context.translateBy(0, height);
    context.scaleBy(1, -1);
}

// What the current image context holds, or `fallback` when it holds nothing.
std::shared_ptr<UIImage> endImageContext(const std::shared_ptr<UIImage>& fallback)
{
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image ? image : fallback;
}

} // namespace

std::shared_ptr<UIImage> imageOfLayer(UIView& view)
{
    UIGraphicsBeginImageContextWithOptions(view.bounds().size, CGContext::Opaque::No, UIScreen::mainScreen()->scale());
    if (auto context = UIGraphicsGetCurrentContext())
        view.layer()->renderInContext(*context);
    return endImageContext(UIImage::create());
}

std::shared_ptr<UIImage> tinted(const std::shared_ptr<UIImage>& image, const UIColor& color)
{
    if (!image->CGImage())
        return image;
    const CGSize size = image->size();
    UIGraphicsBeginImageContextWithOptions(size, CGContext::Opaque::No, image->scale());
    auto context = UIGraphicsGetCurrentContext();
    if (!context) {
        UIGraphicsEndImageContext();
        return image;
    }
    flipVertically(*context, size.height);
    const CGRect rect = CGRectMake(0, 0, size.width, size.height);
    context->clipToMask(rect, image->CGImage());
    context->setFillColor(color.CGColor());
    context->fillRect(rect);
    return endImageContext(image);
}

std::shared_ptr<UIImage> outlined(const std::shared_ptr<UIImage>& image, const UIColor& color, double thickness, int angleStepDegrees)
{
    if (!image->CGImage())
        return image;
    const auto silhouette = tinted(image, color);
    // tinted hands its input back when it cannot draw.
    if (silhouette == image)
        return image;
    const CGSize size = image->size();
    const CGRect rect = CGRectIntegral(CGRectMake(thickness, thickness, size.width, size.height));
    const CGSize canvas = CGSizeMake(size.width + 2 * thickness, size.height + 2 * thickness);
    UIGraphicsBeginImageContextWithOptions(canvas, CGContext::Opaque::No, image->scale());
    auto context = UIGraphicsGetCurrentContext();
    if (!context) {
        UIGraphicsEndImageContext();
        return image;
    }
    flipVertically(*context, canvas.height);
    context->setInterpolationQuality(CGContext::InterpolationQuality::High);
    for (int angle = 0; angle < 360; angle += std::max(angleStepDegrees, 1)) {
        const double radians = angle * M_PI / 180;
        const double dx = thickness * std::cos(radians), dy = thickness * std::sin(radians);
        context->translateBy(dx, dy);
        context->drawImage(rect, *silhouette->CGImage());
        context->translateBy(-dx, -dy);
    }
    context->drawImage(rect, *image->CGImage());
    return endImageContext(image);
}
