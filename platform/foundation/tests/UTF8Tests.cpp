#include "platform/foundation/UTF8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ValidationCase {
    const char* what;
    std::string text;
    // The valid prefix's length, NUL allowed and NUL refused.
    size_t allowingNul;
    size_t refusingNul;
};

TEST(UTF8, ValidPrefixEndsAtTheFirstMalformedSequence)
{
    const ValidationCase cases[] = {
        { "empty", "", 0, 0 },
        { "one byte", "az~", 3, 3 },
        { "two bytes, lowest and highest", "\xC2\x80\xDF\xBF", 4, 4 },
        { "three bytes, lowest and highest", "\xE0\xA0\x80\xEF\xBF\xBF", 6, 6 },
        { "four bytes, lowest and highest", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", 8, 8 },
        { "NUL", std::string("a\0b", 3), 3, 1 },
        { "overlong two-byte", "a\xC0\xAF", 1, 1 },
        { "overlong three-byte", "a\xE0\x80\xAF", 1, 1 },
        { "overlong four-byte", "a\xF0\x80\x80\xAF", 1, 1 },
        { "surrogate", "a\xED\xA0\x80", 1, 1 },
        { "past U+10FFFF", "a\xF4\x90\x80\x80", 1, 1 },
        { "lead byte past F4", "a\xF5\x80\x80\x80", 1, 1 },
        { "lone continuation byte", "a\x80", 1, 1 },
        { "truncated two-byte", "ab\xC2", 2, 2 },
        { "truncated three-byte", "ab\xE2\x82", 2, 2 },
        { "truncated four-byte", "ab\xF0\x9F\x98", 2, 2 },
        { "sequence cut by an ASCII byte", "\xE2\x82" "a\xE2\x82\xAC", 0, 0 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(validUTF8Length(c.text, NulBytes::Allowed), c.allowingNul) << c.what;
        EXPECT_EQ(validUTF8Length(c.text, NulBytes::Refused), c.refusingNul) << c.what;
        EXPECT_EQ(isValidUTF8(c.text, NulBytes::Allowed), c.allowingNul == c.text.size()) << c.what;
        EXPECT_EQ(isValidUTF8(c.text, NulBytes::Refused), c.refusingNul == c.text.size()) << c.what;
    }
}

TEST(UTF8, EncoderWritesTheShortestSequenceAndReplacesWhatUTF8CannotCarry)
{
    const struct {
        char32_t codePoint;
        std::string encoded;
    } cases[] = {
        { 0x0, std::string("\0", 1) },
        { 0x7F, "\x7F" },
        { 0x80, "\xC2\x80" },
        { 0x7FF, "\xDF\xBF" },
        { 0x800, "\xE0\xA0\x80" },
        { 0x20AC, "\xE2\x82\xAC" },
        { 0xD7FF, "\xED\x9F\xBF" },
        { 0xD800, "\xEF\xBF\xBD" },
        { 0xDFFF, "\xEF\xBF\xBD" },
        { 0xE000, "\xEE\x80\x80" },
        { 0xFFFF, "\xEF\xBF\xBF" },
        { 0x10000, "\xF0\x90\x80\x80" },
        { 0x1F600, "\xF0\x9F\x98\x80" },
        { 0x10FFFF, "\xF4\x8F\xBF\xBF" },
        { 0x110000, "\xEF\xBF\xBD" },
        { 0xFFFFFFFF, "\xEF\xBF\xBD" },
    };
    for (const auto& c : cases) {
        std::string out = "<";
        appendUTF8(out, c.codePoint);
        EXPECT_EQ(out, "<" + c.encoded) << std::hex << static_cast<uint32_t>(c.codePoint);
        auto decoded = decodeUTF8At(c.encoded, 0);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->length, c.encoded.size());
    }
}

} // namespace
