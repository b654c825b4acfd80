#pragma once

#include "platform/graphics/CGContext.h"
#include "platform/graphics/Geometry.h"
#include "platform/uikit/UIImage.h"

#include <memory>

// UIKit's image contexts: a stack of bitmap contexts, one per environment,
// used on the main thread. A context that cannot be made (an empty size, a
// bad scale, over the pixel budget) is pushed as none, so begin and end stay
// paired and drawing into it draws nothing.

// A scale of 0 is the main screen's.
void UIGraphicsBeginImageContextWithOptions(CGSize size, CGContext::Opaque opaque, double scale);
// The context on top of the stack; null when there is none.
std::shared_ptr<CGContext> UIGraphicsGetCurrentContext();
// What the current context holds, at its scale; null when there is none.
std::shared_ptr<UIImage> UIGraphicsGetImageFromCurrentImageContext();
// Pops the current context; nothing when the stack is empty.
void UIGraphicsEndImageContext();
