#pragma once

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"

#include <memory>

// The image work behind the sticker, on UIKit's image contexts: main thread.
// Each hands back its input unchanged where it cannot draw (no bitmap, or
// no context for the size: empty, not finite or over the pixel budget).

// The view's layer drawn into an image of its bounds size at the main
// screen's scale; the empty image when none comes out.
std::shared_ptr<UIImage> imageOfLayer(UIView& view);

// The image's silhouette filled with `color`, at the image's size and scale.
std::shared_ptr<UIImage> tinted(const std::shared_ptr<UIImage>& image, const UIColor& color);

// The image on a canvas `thickness` points larger on every side, over
// copies of its silhouette in `color` moved `thickness` points out at every
// `angleStepDegrees` (at least 1) around the circle.
std::shared_ptr<UIImage> outlined(const std::shared_ptr<UIImage>& image, const UIColor& color, double thickness, int angleStepDegrees);
