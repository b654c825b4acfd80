#pragma once

#include "platform/graphics/UIFont.h"

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

struct NSRange {
    std::size_t location = 0;
    std::size_t length = 0;
};

constexpr NSRange NSMakeRange(std::size_t location, std::size_t length) { return { location, length }; }
constexpr std::size_t NSMaxRange(NSRange range) { return range.location + range.length; }
bool operator==(const NSRange& lhs, const NSRange& rhs);
std::ostream& operator<<(std::ostream& out, const NSRange& range);

// Text in one font. The text is kept as UTF-8; its length counts UTF-16 code
// units, as the platform's strings do. Bytes that are not UTF-8 become U+FFFD,
// and a storage made without a font uses the platform's default, the system
// font at 12 points.
class NSTextStorage {
public:
    static std::shared_ptr<NSTextStorage> create(std::string_view text, std::shared_ptr<UIFont> font);

    const std::string& string() const { return m_string; }
    const std::shared_ptr<UIFont>& font() const { return m_font; }
    std::size_t length() const { return m_length; }

private:
    NSTextStorage(std::string string, std::shared_ptr<UIFont> font);

    std::string m_string;
    std::shared_ptr<UIFont> m_font;
    std::size_t m_length;
};
