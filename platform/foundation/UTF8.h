#pragma once

#include <cstddef>
#include <optional>
#include <string>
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

// Whether a NUL byte counts as valid: it is valid UTF-8, but text bound for
// an API that reads C strings (Pango, GLib, fontconfig) would end there.
enum class NulBytes { Allowed, Refused };

// The length of the longest prefix of `text` made of whole, well-formed
// sequences (see decodeUTF8At); text.size() when all of it is valid.
inline size_t validUTF8Length(std::string_view text, NulBytes nulBytes)
{
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\0' && nulBytes == NulBytes::Refused)
            break;
        auto decoded = decodeUTF8At(text, i);
        if (!decoded)
            break;
        i += decoded->length;
    }
    return i;
}

// The longest prefix of `text` of at most `maximum` bytes that does not end
// inside a sequence.
inline std::string_view utf8Prefix(std::string_view text, size_t maximum)
{
    if (text.size() <= maximum)
        return text;
    size_t end = maximum;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

inline bool isValidUTF8(std::string_view text, NulBytes nulBytes)
{
    return validUTF8Length(text, nulBytes) == text.size();
}

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Appends the UTF-8 sequence of `codePoint`; one that UTF-8 cannot carry (a
// surrogate, or past U+10FFFF) is appended as U+FFFD.
inline void appendUTF8(std::string& out, char32_t codePoint)
{
    if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF)
        codePoint = kReplacementCharacter;
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}
