/*
 * Builds text storages and holds NSRange's equality and printing. create supplies the 12-point
 * system font when none is given. It repairs the text into UTF-8 without NULs, and the constructor
 * counts its UTF-16 length once, so length() later costs nothing.
 */
#include "platform/graphics/NSTextStorage.h"

#include "platform/foundation/UTF8.h"

#include <ostream>

namespace {

constexpr double kDefaultPointSize = 12;

// Pango reads the text as a C string, so a NUL is replaced as well.
std::string validUtf8(std::string_view text)
{
    std::string valid;
    valid.reserve(text.size());
    while (!text.empty()) {
        auto validLength = validUTF8Length(text, NulBytes::Refused);
        valid.append(text.substr(0, validLength));
        if (validLength == text.size())
            break;
        appendUTF8(valid, kReplacementCharacter);
        // Drops the valid prefix and the one byte validUTF8Length stopped at, a NUL or a byte that
        // is not UTF-8. Each such byte has become one U+FFFD.
        text.remove_prefix(validLength + 1);
    }
    return valid;
}

std::size_t utf16Length(const std::string& utf8)
{
    std::size_t length = 0;
    for (unsigned char byte : utf8) {
        // Counts each byte that is not a continuation byte (10xxxxxx). A lead byte of 0xF0 or more
        // starts a four-byte character, which takes a surrogate pair. For example "a€" then a
        // four-byte emoji gives 1 + 1 + 2 = 4.
        if ((byte & 0xC0) != 0x80)
            length += byte >= 0xF0 ? 2 : 1;
    }
    return length;
}

} // namespace

bool operator==(const NSRange& lhs, const NSRange& rhs)
{
    return lhs.location == rhs.location && lhs.length == rhs.length;
}

std::ostream& operator<<(std::ostream& out, const NSRange& range)
{
    return out << "{" << range.location << ", " << range.length << "}";
}

std::shared_ptr<NSTextStorage> NSTextStorage::create(std::string_view text, std::shared_ptr<UIFont> font)
{
    // Only a null font is replaced; any font passed in is kept as it is.
    if (!font)
        font = UIFont::systemFontOfSize(kDefaultPointSize);
    return std::shared_ptr<NSTextStorage>(new NSTextStorage(validUtf8(text), std::move(font)));
}

NSTextStorage::NSTextStorage(std::string string, std::shared_ptr<UIFont> font)
    : m_string(std::move(string))
    , m_font(std::move(font))
    , m_length(utf16Length(m_string))
{
}
