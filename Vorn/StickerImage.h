#pragma once

#include "platform/quartzcore/CALayer.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"

#include <memory>

// The image work behind the sticker, on bitmap contexts of its own, so that
// it runs on whichever thread draws (one drawing per thread at a time). Each
// hands back its input unchanged where it cannot draw (no bitmap, or no
// context for the size: empty, not finite or over the pixel budget).

// The layer drawn into an image of its bounds size at `scale`; the empty
// image when none comes out.
std::shared_ptr<UIImage> imageOfLayer(const CALayer& layer, double scale);

// The image's silhouette filled with `color`, at the image's size and scale.
std::shared_ptr<UIImage> tinted(const std::shared_ptr<UIImage>& image, const UIColor& color);

// The image on a canvas `thickness` points larger on every side, over
// copies of its silhouette in `color` moved `thickness` points out at every
// `angleStepDegrees` (at least 1) around the circle. A thickness that is not
// positive has no outline: the image comes back whole.
std::shared_ptr<UIImage> outlined(const std::shared_ptr<UIImage>& image, const UIColor& color, double thickness, int angleStepDegrees);
