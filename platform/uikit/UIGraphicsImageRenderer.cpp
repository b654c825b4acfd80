/*
 * Renders an image by running the caller's drawing actions between Begin and End of an image
 * context, so that context is current while they run.
 */
#include "platform/uikit/UIGraphicsImageRenderer.h"

#include "platform/foundation/Dispatch.h"
#include "platform/uikit/UIGraphics.h"

UIGraphicsImageRenderer::UIGraphicsImageRenderer(CGSize size, UIGraphicsImageRendererFormat format)
    : m_size(size)
    , m_format(format)
{
}

std::shared_ptr<UIImage> UIGraphicsImageRenderer::imageWithActions(const std::function<void(UIGraphicsImageRendererContext& context)>& actions) const
{
    assertMainThread("UIGraphicsImageRenderer::imageWithActions");
    UIGraphicsBeginImageContextWithOptions(m_size, m_format.opaque, m_format.scale);
    std::shared_ptr<UIImage> image;
    if (auto context = UIGraphicsGetCurrentContext()) {
        UIGraphicsImageRendererContext rendererContext(context);
        if (actions)
            actions(rendererContext);
        image = UIGraphicsGetImageFromCurrentImageContext();
    }
    // Runs whether or not a context was made, since Begin pushes an entry either way and that
    // entry must be popped.
    UIGraphicsEndImageContext();
    return image;
}
