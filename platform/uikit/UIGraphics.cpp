/*
 * Keeps a per-environment stack of bitmap contexts. Begin pushes one, GetCurrentContext reads the
 * top, GetImage snapshots the top into a UIImage at the context's scale, and End pops it. Each
 * Begin therefore needs a matching End on the main thread.
 */
#include "platform/uikit/UIGraphics.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Environment.h"
#include "platform/uikit/UIScreen.h"

#include <vector>

namespace {

struct ImageContextStack {
    std::vector<std::shared_ptr<CGContext>> contexts;
};

std::vector<std::shared_ptr<CGContext>>& contextStack()
{
    // Every call reaches the same stack for the current environment, so nested Begin calls stack
    // up and End unwinds them innermost first.
    return Environment::current().shared<ImageContextStack>().contexts;
}

} // namespace

void UIGraphicsBeginImageContextWithOptions(CGSize size, CGContext::Opaque opaque, double scale)
{
    assertMainThread("UIGraphicsBeginImageContextWithOptions");
    if (scale == 0)
        scale = UIScreen::mainScreen()->scale();
    // Pushed even when createBitmap returns null, so End still has an entry to pop.
    contextStack().push_back(CGContext::createBitmap(size, scale, opaque));
}

std::shared_ptr<CGContext> UIGraphicsGetCurrentContext()
{
    assertMainThread("UIGraphicsGetCurrentContext");
    const auto& stack = contextStack();
    return stack.empty() ? nullptr : stack.back();
}

std::shared_ptr<UIImage> UIGraphicsGetImageFromCurrentImageContext()
{
    auto context = UIGraphicsGetCurrentContext();
    if (!context)
        return nullptr;
    return UIImage::imageWithCGImage(context->makeImage(), context->scale());
}

void UIGraphicsEndImageContext()
{
    assertMainThread("UIGraphicsEndImageContext");
    auto& stack = contextStack();
    if (!stack.empty())
        stack.pop_back();
}
