/*
 * Maps a JavaScript font description to a UIFont. The weight name goes through a fixed lookup
 * table, and the family falls back to the default when it is not installed. The size is multiplied
 * by a sanitised scale.
 */
#include "framework/FontResolver.h"

#include <array>
#include <cmath>
#include <utility>

UIFontWeight FontResolver::weightForName(const std::optional<std::string>& weightName)
{
    static constexpr std::array<std::pair<const char*, UIFontWeight>, 11> kWeights { {
        { "normal", UIFontWeightRegular },
        { "bold", UIFontWeightBold },
        { "100", UIFontWeightUltraLight },
        { "200", UIFontWeightThin },
        { "300", UIFontWeightLight },
        { "400", UIFontWeightRegular },
        { "500", UIFontWeightMedium },
        { "600", UIFontWeightSemibold },
        { "700", UIFontWeightBold },
        { "800", UIFontWeightHeavy },
        { "900", UIFontWeightBlack },
    } };
    if (!weightName)
        return UIFontWeightRegular;
    for (const auto& [name, weight] : kWeights) {
        // Exact, case-sensitive match; "Bold" or "550" fall through to regular.
        if (*weightName == name)
            return weight;
    }
    return UIFontWeightRegular;
}

std::shared_ptr<UIFont> FontResolver::font(const std::optional<std::string>& family, double size,
    const std::optional<std::string>& weightName, double scaleMultiplier)
{
    // NaN, infinities, zero and negatives all become 1, which leaves the size unscaled; valid
    // input scales it, so size 14 with multiplier 1.5 gives 21.
    if (!std::isfinite(scaleMultiplier) || scaleMultiplier <= 0)
        scaleMultiplier = 1;
    const std::string familyName = family && UIFont::isInstalledFamily(*family) ? *family : std::string(kDefaultFamilyName);
    return UIFont::fontWithFamily(familyName, weightForName(weightName), size * scaleMultiplier);
}
