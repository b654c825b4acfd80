/*
 * Renders text as a double-quoted literal, one decoded code point at a time, escaping quotes,
 * backslashes and line-breaking characters. Output stops after kQuotedCharacters characters, with
 * an ellipsis outside the quotes.
 */
#include "platform/foundation/QuotedValue.h"

#include "platform/foundation/UTF8.h"

#include <cstdio>

namespace {

void appendEscaped(std::string& out, char32_t codePoint)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(codePoint));
    out += buffer;
}

// Control characters, and U+0085, U+2028 and U+2029, which end a line for
// some readers.
bool breaksLines(char32_t codePoint)
{
    return codePoint < 0x20 || (codePoint >= 0x7f && codePoint <= 0x9f) || codePoint == 0x2028 || codePoint == 0x2029;
}

void appendCharacter(std::string& out, char32_t codePoint)
{
    switch (codePoint) {
    case '"':
        out += "\\\"";
        return;
    case '\\':
        out += "\\\\";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    default:
        break;
    }
    if (breaksLines(codePoint))
        appendEscaped(out, codePoint);
    else
        appendUTF8(out, codePoint);
}

} // namespace

std::string quotedValue(std::string_view text)
{
    std::string out = "\"";
    size_t index = 0;
    // Counts code points, not bytes; a malformed byte counts as one character.
    for (size_t characters = 0; index < text.size() && characters < kQuotedCharacters; ++characters) {
        const auto decoded = decodeUTF8At(text, index);
        // A byte that starts no well-formed sequence stands for itself as U+FFFD.
        appendCharacter(out, decoded ? decoded->codePoint : kReplacementCharacter);
        index += decoded ? decoded->length : 1;
    }
    out += '"';
    // Bytes left unread mean the text was cut short.
    if (index < text.size())
        out += "…";
    return out;
}
