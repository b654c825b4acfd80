#pragma once

#include "platform/graphics/UIFont.h"

#include <memory>
#include <optional>
#include <string>

// Turns the font a JavaScript style names (family, weight name, size) into an
// installed font. Any thread.
//
// Weight names: "normal" and "400" are regular, "bold" and "700" bold; the
// other hundreds go ultra-light (100), thin (200), light (300), medium (500),
// semibold (600), heavy (800) and black (900). Anything else is regular.
class FontResolver {
public:
    static constexpr const char* kDefaultFamilyName = UIFont::kSystemFamilyName;

    // The font of `family` at the weight of `weightName` and the size
    // `size` × `scaleMultiplier` (the user's text-size multiplier where the
    // caller applies it). An absent, empty or not installed family gives the
    // default family; a multiplier that is not a positive finite number reads
    // as 1. Null when the scaled size is not a usable font size.
    static std::shared_ptr<UIFont> font(const std::optional<std::string>& family, double size,
        const std::optional<std::string>& weightName, double scaleMultiplier = 1);

    static UIFontWeight weightForName(const std::optional<std::string>& weightName);
};
