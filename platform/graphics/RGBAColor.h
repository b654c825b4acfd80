#pragma once

#include <cmath>

// A colour as plain sRGB components, each nominally 0...1. Layers carry
// colours in this form, bitmap contexts take it, and UIColor converts to
// and from it.
struct RGBAColor {
    double red = 0, green = 0, blue = 0, alpha = 1;

    bool operator==(const RGBAColor&) const = default;
    bool isFinite() const { return std::isfinite(red) && std::isfinite(green) && std::isfinite(blue) && std::isfinite(alpha); }
};
