#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

struct DecodedCodePoint {
    char32_t codePoint;
    size_t length;
};

// The code point whose UTF-8 sequence starts at `index`, and the sequence's
// length; nullopt for a malformed, overlong, truncated or surrogate sequence.
inline std::optional<DecodedCodePoint> decodeUTF8At(std::string_view text, size_t index)
{
    const auto lead = static_cast<unsigned char>(text[index]);
    if (lead < 0x80)
        return DecodedCodePoint { lead, 1 };
    size_t length = 0;
    char32_t codePoint = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
    } else {
        return std::nullopt;
    }
    if (index + length > text.size())
        return std::nullopt;
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[index + k]);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    constexpr char32_t kSmallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
    if (codePoint < kSmallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return std::nullopt;
    return DecodedCodePoint { codePoint, length };
}

inline bool isValidUTF8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        auto decoded = decodeUTF8At(text, i);
        if (!decoded)
            return false;
        i += decoded->length;
    }
    return true;
}
