#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/graphics/UIFont.h"

#include <memory>
#include <string_view>

// What NSString's sizeWithAttributes: answers with only a font attribute:
// the text on one line per paragraph, unwrapped, in fractional points (a
// null font is the platform's default). Zero for the empty text. Any thread.
CGSize sizeWithAttributes(std::string_view text, std::shared_ptr<UIFont> font);
