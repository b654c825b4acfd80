/*
 * Tests quotedValue, which wraps text in double quotes and escapes backslashes, quotes, control
 * characters and Unicode line and paragraph separators. It replaces each bad byte of invalid or
 * truncated UTF-8 with its own replacement character. Text longer than kQuotedCharacters
 * characters is cut, and an ellipsis follows the closing quote.
 */
#include "platform/foundation/QuotedValue.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(QuotedValueTest, EscapesWhatCouldEndTheLineOrTheQuotes)
{
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        { "", R"("")" },
        { "user-17", R"("user-17")" },
        { "say \"hi\" \\ there", R"("say \"hi\" \\ there")" },
        { "x\n[bundle] forged line", R"("x\n[bundle] forged line")" },
        { "a\r\tb", R"("a\r\tb")" },
        { std::string("nul\0bell\x07" "del\x7f", 13), R"("nul\u0000bell\u0007del\u007f")" },
        { "next\xc2\x85line\xe2\x80\xa8para\xe2\x80\xa9", R"("next\u0085line\u2028para\u2029")" },
        { "é ✓ 😀", "\"é ✓ 😀\"" },
        { "bad \xff\xfe byte", "\"bad \xef\xbf\xbd\xef\xbf\xbd byte\"" },
        { "half \xe2\x9c", "\"half \xef\xbf\xbd\xef\xbf\xbd\"" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(quotedValue(c.text), c.expected) << c.text;
}

TEST(QuotedValueTest, CutsAfterItsLengthInWholeCharacters)
{
    const std::string exact(kQuotedCharacters, 'x');
    EXPECT_EQ(quotedValue(exact), "\"" + exact + "\"");
    // One character over the limit: the text is cut to the limit and the ellipsis goes outside the
    // quotes.
    EXPECT_EQ(quotedValue(exact + "y"), "\"" + exact + "\"…");

    // 16 MB of two-byte characters: cut at a character boundary, never mid-sequence.
    std::string huge;
    // 8 << 20 = 8,388,608 two-byte characters, 16 MiB in all. Any cut between the two bytes of a
    // character would break the comparison.
    for (int i = 0; i < (8 << 20); ++i)
        huge += "é";
    std::string expected = "\"";
    for (size_t i = 0; i < kQuotedCharacters; ++i)
        expected += "é";
    EXPECT_EQ(quotedValue(huge), expected + "\"…");
}

} // namespace
