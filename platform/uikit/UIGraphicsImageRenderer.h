#pragma once

#include "platform/graphics/CGContext.h"
#include "platform/graphics/Geometry.h"
#include "platform/uikit/UIImage.h"

#include <functional>
#include <memory>

enum class UIGraphicsImageRendererFormatRange { Automatic, Extended, Standard };

// How a renderer's images are made. A scale of 0 is the main screen's. Every
// range draws in standard sRGB here; the choice is kept for callers that ask.
struct UIGraphicsImageRendererFormat {
    double scale = 0;
    CGContext::Opaque opaque = CGContext::Opaque::No;
    UIGraphicsImageRendererFormatRange preferredRange = UIGraphicsImageRendererFormatRange::Automatic;
};

// The context a renderer's drawing actions get.
class UIGraphicsImageRendererContext {
public:
    explicit UIGraphicsImageRendererContext(std::shared_ptr<::CGContext> context)
        : m_context(std::move(context))
    {
    }
    ::CGContext& CGContext() const { return *m_context; }

private:
    std::shared_ptr<::CGContext> m_context;
};

// Makes images of one size by running drawing actions in a fresh bitmap
// context, which is also the current image context while they run (so
// UIImage::drawInRect draws into it). Main thread.
class UIGraphicsImageRenderer {
public:
    UIGraphicsImageRenderer(CGSize size, UIGraphicsImageRendererFormat format);

    const UIGraphicsImageRendererFormat& format() const { return m_format; }
    // Null, without running the actions, when no context can be made for the
    // size and scale (see CGContext::createBitmap).
    std::shared_ptr<UIImage> imageWithActions(const std::function<void(UIGraphicsImageRendererContext& context)>& actions) const;

private:
    CGSize m_size;
    UIGraphicsImageRendererFormat m_format;
};
