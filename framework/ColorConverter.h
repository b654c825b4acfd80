#pragma once

#include "platform/foundation/Value.h"
#include "platform/uikit/UIColor.h"

#include <optional>
#include <vector>

// Reads the colour values JavaScript passes. Any thread.
//
// A number is a processed colour: 0xAARRGGBB as an unsigned 32-bit number, or
// the same bits as a negative signed one. A string is a CSS colour: a named
// colour, "transparent", "#rgb", "#rgba", "#rrggbb", "#rrggbbaa", or rgb(),
// rgba(), hsl(), hsla() in the comma or the space-and-slash form, names and
// functions in any case. Anything else, a fraction or a number out of range,
// or a malformed string, is no colour.
class ColorConverter {
public:
    static std::optional<UIColor> color(const Value& value);
    // Null, undefined and non-arrays give none. An element that is no colour
    // is left out, so one bad entry does not blank out a whole gradient.
    static std::optional<std::vector<UIColor>> colors(const Value& value);
};
