#pragma once

#include "platform/foundation/Value.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <variant>

class NSLayoutManager;
class UIFont;

enum class PreciseWidth { Omitted, Reported };

enum class FontScaling { Ignored, Allowed };

// Measures a string as the text system would lay it out in a given font and
// width: its size rounded up to the main screen's pixel grid, its line count
// and, on request, the width of its last line. No state: each measurement
// builds its text objects afresh and shares nothing, so any thread may use
// its own TextSizer.
class TextSizer {
public:
    static constexpr double kEmptyTextHeight = 14;

    // A font size above UIFont::kMaximumPointSize, said in a sentence.
    struct Refusal {
        std::string message;
    };
    // Nothing for a missing text, else the size or the refusal.
    using Result = std::variant<std::monostate, Value::Dictionary, Refusal>;

    // A missing, NaN or infinite width does not limit the text; zero and
    // negative widths are used as they are. A font size that gives no font
    // (not positive, NaN) gives the fixed empty result.
    Result measure(const std::optional<std::string>& text, std::optional<double> width, double fontSize,
        PreciseWidth usePreciseWidth, FontScaling allowFontScaling, const std::optional<std::string>& fontFamily,
        const std::optional<std::string>& weight) const;

    // The line fragments that hold glyphs, as already laid out.
    std::size_t getLineCount(NSLayoutManager& layoutManager) const;

    // With scaling allowed and a current bridge, the user's text-size multiplier; else 1.
    double fontScale(FontScaling allowFontScaling) const;
    std::shared_ptr<UIFont> fontFromUserSpecs(double fontSize, const std::optional<std::string>& fontFamily,
        const std::optional<std::string>& weight, double scale) const;
};
