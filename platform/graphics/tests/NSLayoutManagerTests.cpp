/*
 * Checks NSLayoutManager, NSTextContainer and NSTextStorage line layout: wrapping, line breaks,
 * UTF-16 glyph indices, clipping, line limits, padding, odd input, and agreement with HarfBuzz
 * advances read straight from the font file and with Pango's own layout. TextLayout builds a
 * container, storage and manager set up as the app uses them. Its lines() collects the enumerated
 * fragments, and lineCount() counts lines by walking lineFragmentRectForGlyphAtIndex without
 * forcing layout. expectStackedAndContiguous holds the invariant that most tests share: ranges
 * follow one another and lines stack from y = 0.
 */
#include "platform/graphics/NSLayoutManager.h"

#include "platform/foundation/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>
#include <hb.h>
#include <pango/pango.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Passed as a width or height to mean no limit. As a width it keeps kParagraph on one line.
constexpr double kUnbounded = std::numeric_limits<double>::max();

// At 17 points and a width of 300, the tests require this paragraph to wrap to at least four
// lines.
const char* const kParagraph = "The quick brown fox jumps over the lazy dog while the patient owl watches from "
                               "an old oak tree, counting the stars that appear one by one above the quiet "
                               "valley, and wondering whether morning will ever come to this sleepy little town.";

struct Line {
    CGRect rect;
    CGRect usedRect;
    NSRange glyphRange;
};

// Text laid out the way the app measures it: no line fragment padding,
// clipping line break mode, unbounded height.
struct TextLayout {
    // Padding and break mode are set before the storage is attached, and layout is forced last, so
    // the first layout already uses them. The 17-point default matches the fixture's font, whose
    // lineHeight the tests compare against.
    TextLayout(const std::string& text, double width, std::shared_ptr<UIFont> font = UIFont::systemFontOfSize(17))
        : storage(NSTextStorage::create(text, std::move(font)))
        , container(NSTextContainer::create(CGSizeMake(width, kUnbounded)))
        , manager(NSLayoutManager::create())
    {
        container->setLineFragmentPadding(0);
        container->setLineBreakMode(NSLineBreakByClipping);
        manager->addTextContainer(container);
        manager->setAllowsNonContiguousLayout(true);
        manager->setTextStorage(storage);
        manager->ensureLayoutForTextContainer(container);
    }

    // Visits every fragment in the container's glyph range. It also checks that each fragment
    // reports this layout's own container.
    std::vector<Line> lines()
    {
        std::vector<Line> result;
        manager->enumerateLineFragmentsForGlyphRange(manager->glyphRangeForTextContainer(container),
            [&](CGRect rect, CGRect usedRect, const std::shared_ptr<NSTextContainer>& in, NSRange range, bool&) {
                EXPECT_EQ(in, container);
                result.push_back({ rect, usedRect, range });
            });
        return result;
    }

    // Walks the line fragments glyph by glyph, as the app counts lines.
    std::size_t lineCount()
    {
        std::size_t count = 0;
        // count grows once per step, and index jumps to the end of each fragment's range. For
        // "abc\n", the first step gets (0, 4), index reaches 4 = numberOfGlyphs, and the count is
        // 1. Glyphs past what the container holds come back as one leftover range, which also
        // counts as a step.
        for (std::size_t index = 0; index < manager->numberOfGlyphs(); ++count) {
            NSRange range;
            manager->lineFragmentRectForGlyphAtIndex(index, &range, AdditionalLayout::withheld);
            // A range that does not move past index would make the walk loop forever. Returning
            // SIZE_MAX instead fails any comparison with an expected count.
            if (NSMaxRange(range) <= index)
                return std::numeric_limits<std::size_t>::max();
            index = NSMaxRange(range);
        }
        return count;
    }

    CGRect usedRect() { return manager->usedRectForTextContainer(container); }

    std::string textOf(NSRange range) const
    {
        // Test texts that index by glyph are ASCII.
        return storage->string().substr(range.location, range.length);
    }

    std::shared_ptr<NSTextStorage> storage;
    std::shared_ptr<NSTextContainer> container;
    std::shared_ptr<NSLayoutManager> manager;
};

// Advances read from the installed font's file with HarfBuzz alone, at its
// units per em: another engine's answer to what the text system measures.
class FontFileAdvances {
public:
    // fontconfig substitutes defaults into the family name and picks the best matching file, which
    // HarfBuzz then loads. If no match or file is found, m_font stays null. The blob and face are
    // released here because the font keeps its own references.
    explicit FontFileAdvances(const char* family)
    {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcChar8* file = nullptr;
        if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            hb_blob_t* blob = hb_blob_create_from_file(reinterpret_cast<const char*>(file));
            hb_face_t* face = hb_face_create(blob, 0);
            m_font = hb_font_create(face);
            hb_face_destroy(face);
            hb_blob_destroy(blob);
        }
        if (match)
            FcPatternDestroy(match);
        FcPatternDestroy(pattern);
    }
    ~FontFileAdvances() { hb_font_destroy(m_font); }

    // Of the text shaped at `pointSize`, kerning included.
    double of(std::string_view text, double pointSize) const
    {
        // Shapes the text with default features, sums the x advances in font units and scales by
        // pointSize / upem. For example, a "w" of 1675 units at 16 points is 16 × 1675 / 2048 ≈
        // 13.09 points.
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, -1);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(m_font, buffer, nullptr, 0);
        unsigned count = 0;
        hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
        double units = 0;
        for (unsigned index = 0; index < count; ++index)
            units += positions[index].x_advance;
        hb_buffer_destroy(buffer);
        return units * pointSize / hb_face_get_upem(hb_font_get_face(m_font));
    }

private:
    hb_font_t* m_font = nullptr;
};

// Counts UTF-8 lead bytes, skipping the 10xxxxxx continuation bytes. A lead of 0xF0 or more starts
// a code point above U+FFFF, which takes a surrogate pair. So "x" plus a four-byte character plus
// a two-byte character gives 1 + 2 + 1 = 4.
std::size_t utf16Length(std::string_view utf8)
{
    std::size_t length = 0;
    for (unsigned char byte : utf8) {
        if ((byte & 0xC0) != 0x80)
            length += byte >= 0xF0 ? 2 : 1;
    }
    return length;
}

// Requires each range to start where the previous one ended, none to be empty, and each line to
// sit at the sum of the heights above it. It also requires each used rect to share its line's y
// and height, and the last range to end at glyphCount. An empty vector passes only when glyphCount
// is 0.
void expectStackedAndContiguous(const std::vector<Line>& lines, std::size_t glyphCount)
{
    std::size_t next = 0;
    double y = 0;
    for (const auto& line : lines) {
        EXPECT_EQ(line.glyphRange.location, next);
        EXPECT_GT(line.glyphRange.length, 0u);
        EXPECT_DOUBLE_EQ(line.rect.origin.y, y);
        EXPECT_EQ(line.usedRect.origin.y, line.rect.origin.y);
        EXPECT_EQ(line.usedRect.size.height, line.rect.size.height);
        next = NSMaxRange(line.glyphRange);
        y += line.rect.size.height;
    }
    EXPECT_EQ(next, glyphCount);
}

class NSLayoutManagerTest : public testing::Test {
protected:
    // Declared before font, so the environment exists before the font is created.
    TestEnvironment env;
    std::shared_ptr<UIFont> font = UIFont::systemFontOfSize(17);
};

} // namespace

TEST_F(NSLayoutManagerTest, ShortStringFitsOnOneLine)
{
    TextLayout layout("Hello, world", 300);
    auto lines = layout.lines();
    ASSERT_EQ(lines.size(), 1u);
    // "Hello, world" is 12 ASCII characters, and therefore 12 glyphs.
    EXPECT_EQ(layout.manager->numberOfGlyphs(), 12u);
    EXPECT_EQ(layout.manager->glyphRangeForTextContainer(layout.container), NSMakeRange(0, 12));
    EXPECT_EQ(lines[0].glyphRange, NSMakeRange(0, 12));
    // The fragment rect spans the whole 300-point width from the origin; only the used rect is as
    // narrow as the text.
    EXPECT_EQ(lines[0].rect, CGRectMake(0, 0, 300, lines[0].rect.size.height));
    EXPECT_GT(lines[0].usedRect.size.width, 50);
    EXPECT_LT(lines[0].usedRect.size.width, 150);
    EXPECT_NEAR(lines[0].usedRect.size.height, font->lineHeight(), 1e-3);
    EXPECT_EQ(layout.usedRect(), lines[0].usedRect);
    EXPECT_EQ(layout.manager->lineFragmentUsedRectForGlyphAtIndex(11), lines[0].usedRect);
    EXPECT_EQ(layout.manager->extraLineFragmentRect(), CGRectZero);
    EXPECT_EQ(layout.lineCount(), 1u);
}

TEST_F(NSLayoutManagerTest, LongParagraphWrapsAtWordsWithinTheWidth)
{
    TextLayout layout(kParagraph, 300);
    auto lines = layout.lines();
    ASSERT_GE(lines.size(), 3u);
    // The storage length equals the glyph count here because kParagraph is ASCII.
    expectStackedAndContiguous(lines, layout.storage->length());
    double widest = 0;
    double total = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_GT(lines[i].usedRect.size.width, 0) << i;
        EXPECT_LE(lines[i].usedRect.size.width, 300) << i;
        widest = std::max(widest, lines[i].usedRect.size.width);
        total += lines[i].usedRect.size.width;
        if (i + 1 < lines.size()) {
            // Every line but the last is more than two thirds full and ends with the space it
            // broke at.
            EXPECT_GT(lines[i].usedRect.size.width, 200) << i;
            EXPECT_EQ(layout.textOf(lines[i].glyphRange).back(), ' ') << layout.textOf(lines[i].glyphRange);
        }
    }
    EXPECT_EQ(layout.lineCount(), lines.size());
    const CGRect used = layout.usedRect();
    // The used rect is as wide as the widest line and reaches the bottom of the last line.
    EXPECT_EQ(used.size.width, widest);
    EXPECT_DOUBLE_EQ(used.size.height, CGRectGetMaxY(lines.back().rect));
    EXPECT_EQ(layout.manager->lineFragmentUsedRectForGlyphAtIndex(layout.manager->numberOfGlyphs() - 1), lines.back().usedRect);

    TextLayout unbounded(kParagraph, kUnbounded);
    ASSERT_EQ(unbounded.lines().size(), 1u);
    // The wrapped lines leave out the spaces they broke at.
    EXPECT_GT(unbounded.usedRect().size.width, total);
    // At 17 points a DejaVu space is about 17 × 651 / 2048 ≈ 5.4 points, so leaving out one space
    // per break stays under 10 points per line.
    EXPECT_LT(unbounded.usedRect().size.width, total + 10 * lines.size());

    int calls = 0;
    layout.manager->enumerateLineFragmentsForGlyphRange(NSMakeRange(0, layout.manager->numberOfGlyphs()),
        [&](CGRect, CGRect, const std::shared_ptr<NSTextContainer>&, NSRange, bool& stop) { stop = ++calls == 2; });
    EXPECT_EQ(calls, 2);
}

TEST_F(NSLayoutManagerTest, LineBreaksEndLinesAndAFinalOneAddsTheExtraLineFragment)
{
    struct Case {
        const char* text;
        std::vector<NSRange> ranges;
        bool extraLineFragment;
    };
    // A break belongs to the line it ends, and "\r\n" counts as one break inside its line. Only a
    // break at the very end, or empty text, adds the extra line fragment; "" has no lines at all.
    const Case cases[] = {
        { "abc\n", { { 0, 4 } }, true },
        { "a\n\nb", { { 0, 2 }, { 2, 1 }, { 3, 1 } }, false },
        { "a\r\nb", { { 0, 3 }, { 3, 1 } }, false },
        { "a\rb", { { 0, 2 }, { 2, 1 } }, false },
        { "a\xE2\x80\xA9" "b", { { 0, 2 }, { 2, 1 } }, false }, // U+2029, the paragraph separator
        { "a\xE2\x80\xA8" "b", { { 0, 2 }, { 2, 1 } }, false }, // U+2028, the line separator
        { "ab\n\n", { { 0, 3 }, { 3, 1 } }, true },
        { "\n", { { 0, 1 } }, true },
        { "", {}, true },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(entry.text)));
        TextLayout layout(entry.text, 300);
        auto lines = layout.lines();
        std::vector<NSRange> ranges;
        for (const auto& line : lines)
            ranges.push_back(line.glyphRange);
        EXPECT_EQ(ranges, entry.ranges);
        expectStackedAndContiguous(lines, layout.storage->length());
        EXPECT_EQ(layout.lineCount(), entry.ranges.size());

        const CGRect extra = layout.manager->extraLineFragmentRect();
        // The extra fragment adds one line height to the used height. For "ab\n\n", that is 2
        // lines + 1 = 3 line heights.
        const std::size_t fragments = lines.size() + (entry.extraLineFragment ? 1 : 0);
        if (entry.extraLineFragment) {
            // The extra fragment sits directly below the last line.
            EXPECT_NEAR(extra.origin.y, lines.size() * font->lineHeight(), 1e-3);
            EXPECT_NEAR(extra.size.height, font->lineHeight(), 1e-3);
            EXPECT_EQ(layout.manager->extraLineFragmentUsedRect().size.width, 0);
        } else {
            EXPECT_EQ(extra, CGRectZero);
        }
        EXPECT_NEAR(layout.usedRect().size.height, fragments * font->lineHeight(), 1e-3);
    }
}

TEST_F(NSLayoutManagerTest, GlyphIndicesCountUtf16CodeUnits)
{
    // x is 1 unit, U+1F600 is a surrogate pair of 2, U+00E9 is 1 and the line break is 1, so 5 in
    // all.
    TextLayout layout("x\xF0\x9F\x98\x80\xC3\xA9\n", kUnbounded); // x, U+1F600, U+00E9, line break
    EXPECT_EQ(layout.manager->numberOfGlyphs(), 5u);
    EXPECT_EQ(layout.manager->glyphRangeForTextContainer(layout.container), NSMakeRange(0, 5));

    // One grapheme a line: the surrogate pair stays together.
    TextLayout narrow("a\xF0\x9F\x98\x80" "b", 0);
    std::vector<NSRange> ranges;
    for (const auto& line : narrow.lines())
        ranges.push_back(line.glyphRange);
    EXPECT_EQ(ranges, (std::vector<NSRange> { { 0, 1 }, { 1, 2 }, { 3, 1 } }));
}

TEST_F(NSLayoutManagerTest, EmojiLayOutInTheColourEmojiFont)
{
    const std::string emoji = "\xF0\x9F\x98\x80"; // U+1F600
    TextLayout layout(emoji, 300);
    auto lines = layout.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].glyphRange, NSMakeRange(0, 2));
    // That is more than 8.5 points at the fixture's 17-point size.
    EXPECT_GT(lines[0].usedRect.size.width, 0.5 * font->pointSize());
    EXPECT_GE(lines[0].usedRect.size.height, font->lineHeight());

    std::vector<std::string> families;
    // Lays out "Hi " plus the emoji with Pango directly and records the family of the font in each
    // run of the first line. The text and the emoji must land in two runs with different fonts.
    UIFont::withPangoContext([&](PangoContext* context) {
        PangoLayout* pangoLayout = pango_layout_new(context);
        pango_layout_set_font_description(pangoLayout, font->pangoFontDescription());
        const std::string text = "Hi " + emoji;
        pango_layout_set_text(pangoLayout, text.data(), static_cast<int>(text.size()));
        for (GSList* run = pango_layout_get_line_readonly(pangoLayout, 0)->runs; run; run = run->next) {
            PangoFontDescription* described = pango_font_describe(static_cast<PangoGlyphItem*>(run->data)->item->analysis.font);
            families.push_back(pango_font_description_get_family(described));
            pango_font_description_free(described);
        }
        g_object_unref(pangoLayout);
    });
    EXPECT_EQ(families, (std::vector<std::string> { "DejaVu Sans", "Noto Color Emoji" }));
}

TEST_F(NSLayoutManagerTest, BoldIsWiderThanRegular)
{
    auto widthAt = [](UIFontWeight weight) {
        return TextLayout("Measure this sentence", kUnbounded, UIFont::systemFontOfSize(17, weight)).usedRect().size.width;
    };
    const double regular = widthAt(UIFontWeightRegular);
    EXPECT_GT(widthAt(UIFontWeightBold), regular);
    EXPECT_GT(widthAt(UIFontWeightSemibold), regular);
    // DejaVu's light face shares the regular advances.
    EXPECT_LE(widthAt(UIFontWeightUltraLight), regular);
}

TEST_F(NSLayoutManagerTest, SizesScaleWithThePointSize)
{
    TextLayout base("Measure me", kUnbounded, UIFont::systemFontOfSize(10));
    const CGSize baseSize = base.usedRect().size;
    for (double size : { 20.0, 40.0 }) {
        TextLayout scaled("Measure me", kUnbounded, UIFont::systemFontOfSize(size));
        const double ratio = size / 10;
        // Width may be off by 0.5% of the scaled width, while height must scale within 0.01
        // points.
        EXPECT_NEAR(scaled.usedRect().size.width, baseSize.width * ratio, baseSize.width * ratio * 0.005) << size;
        EXPECT_NEAR(scaled.usedRect().size.height, baseSize.height * ratio, 1e-2) << size;
    }
}

TEST_F(NSLayoutManagerTest, ZeroOrNegativeWidthPutsEachGraphemeOnALine)
{
    // A negative width behaves like zero: one grapheme a line, each still with some width.
    for (double width : { 0.0, -20.0 }) {
        TextLayout layout("abc", width);
        auto lines = layout.lines();
        ASSERT_EQ(lines.size(), 3u) << width;
        expectStackedAndContiguous(lines, 3);
        for (const auto& line : lines)
            EXPECT_GT(line.usedRect.size.width, 0) << width;
    }
}

TEST_F(NSLayoutManagerTest, TheLastLineAContainerHoldsClipsOrEndsTheText)
{
    // The unrestricted layout at the same width, used as the reference for where the first two
    // lines break.
    TextLayout reference(kParagraph, 300);
    auto all = reference.lines();
    ASSERT_GE(all.size(), 4u);
    const std::size_t glyphs = reference.manager->numberOfGlyphs();
    const double lineHeight = all[0].rect.size.height;

    struct Case {
        const char* name;
        NSLineBreakMode mode;
        std::size_t maximumLines;
        double height;
    };
    // Two ways to stop after two lines: a line limit of 2, or a height of 2.5 line heights with no
    // line limit, which leaves no room for a third line.
    const Case cases[] = {
        { "two lines, wrapping", NSLineBreakByWordWrapping, 2, kUnbounded },
        { "two lines, clipping", NSLineBreakByClipping, 2, kUnbounded },
        { "two and a half lines high, wrapping", NSLineBreakByWordWrapping, 0, 2.5 * lineHeight },
        { "two and a half lines high, clipping", NSLineBreakByClipping, 0, 2.5 * lineHeight },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        TextLayout layout(kParagraph, 300);
        layout.container->setLineBreakMode(entry.mode);
        layout.container->setMaximumNumberOfLines(entry.maximumLines);
        layout.container->setSize(CGSizeMake(300, entry.height));
        auto lines = layout.lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].glyphRange, all[0].glyphRange);
        EXPECT_EQ(lines[0].usedRect, all[0].usedRect);
        EXPECT_EQ(layout.manager->extraLineFragmentRect(), CGRectZero);
        // With clipping, the second line runs on to the end of the text at the full 300-point
        // width. The container then holds every glyph.
        if (entry.mode == NSLineBreakByClipping) {
            EXPECT_EQ(lines[1].glyphRange, NSMakeRange(all[1].glyphRange.location, glyphs - all[1].glyphRange.location));
            EXPECT_EQ(lines[1].usedRect.size.width, 300);
            EXPECT_EQ(layout.manager->glyphRangeForTextContainer(layout.container), NSMakeRange(0, glyphs));
            continue;
        }
        // With wrapping, the second line breaks as in the reference, and the remaining glyphs lie
        // outside the container. Asking for one of them gives a zero rect and a range covering the
        // rest of the text. lineCount counts that range as a third step.
        EXPECT_EQ(lines[1].glyphRange, all[1].glyphRange);
        const std::size_t end = NSMaxRange(all[1].glyphRange);
        EXPECT_EQ(layout.manager->glyphRangeForTextContainer(layout.container), NSMakeRange(0, end));
        NSRange range;
        EXPECT_EQ(layout.manager->lineFragmentRectForGlyphAtIndex(end + 3, &range), CGRectZero);
        EXPECT_EQ(range, NSMakeRange(end, glyphs - end));
        EXPECT_EQ(layout.lineCount(), 3u);
    }
}

TEST_F(NSLayoutManagerTest, ClippingRunsOnOnlyToTheEndOfTheParagraph)
{
    const std::string text = std::string(kParagraph) + "\nSecond paragraph.";
    TextLayout layout(text, 300);
    layout.container->setMaximumNumberOfLines(2);
    auto lines = layout.lines();
    ASSERT_EQ(lines.size(), 2u);
    // The clipped second line stops just after the paragraph's newline, at kParagraph's length +
    // 1, rather than at the end of the text.
    EXPECT_EQ(NSMaxRange(lines[1].glyphRange), std::string(kParagraph).size() + 1);
}

TEST_F(NSLayoutManagerTest, LayoutFollowsChangesOfTheContainerAndTheStorage)
{
    TextLayout layout(kParagraph, 300);
    const std::size_t atThreeHundred = layout.lines().size();

    // No ensureLayout call follows. The next lines() call must already see the new width.
    layout.container->setSize(CGSizeMake(150, kUnbounded));
    auto narrower = layout.lines();
    EXPECT_GT(narrower.size(), atThreeHundred);
    for (const auto& line : narrower)
        EXPECT_LE(line.usedRect.size.width, 150);

    // With padding, the fragment rect stays 150 wide while the used rect stays within it.
    layout.container->setLineFragmentPadding(NSTextContainer::kDefaultLineFragmentPadding);
    for (const auto& line : layout.lines()) {
        EXPECT_LE(line.usedRect.size.width, 150);
        EXPECT_EQ(line.rect.size.width, 150);
    }

    layout.manager->setTextStorage(NSTextStorage::create("Short", font));
    EXPECT_EQ(layout.manager->numberOfGlyphs(), 5u);
    EXPECT_EQ(layout.lines().size(), 1u);
}

TEST_F(NSLayoutManagerTest, LineFragmentPaddingWidensTheUsedRectOnBothSides)
{
    TextLayout tight("Padded", kUnbounded);
    TextLayout padded("Padded", kUnbounded);
    padded.container->setLineFragmentPadding(NSTextContainer::kDefaultLineFragmentPadding);
    // Padding is counted on both sides. With the default of 5 (see the next line), the width grows
    // by 10.
    EXPECT_DOUBLE_EQ(padded.usedRect().size.width, tight.usedRect().size.width + 2 * NSTextContainer::kDefaultLineFragmentPadding);
    EXPECT_EQ(NSTextContainer::create(CGSizeMake(10, 10))->lineFragmentPadding(), 5);
}

TEST_F(NSLayoutManagerTest, WithheldLayoutReportsNoLineFragmentsUntilLaidOut)
{
    auto manager = NSLayoutManager::create();
    auto container = NSTextContainer::create(CGSizeMake(300, kUnbounded));
    manager->addTextContainer(container);
    manager->setTextStorage(NSTextStorage::create("Not yet", font));
    NSRange range;
    // Withheld layout reports a zero rect but still gives the fragment's range; "Not yet" is 7
    // glyphs. The next call, which allows layout, gets a real rect for the same range.
    EXPECT_EQ(manager->lineFragmentRectForGlyphAtIndex(2, &range, AdditionalLayout::withheld), CGRectZero);
    EXPECT_EQ(range, NSMakeRange(0, 7));
    EXPECT_NE(manager->lineFragmentRectForGlyphAtIndex(2, &range), CGRectZero);
    EXPECT_EQ(range, NSMakeRange(0, 7));
}

TEST_F(NSLayoutManagerTest, OddInputIsHandledQuietly)
{
    // Bytes that are not UTF-8 become U+FFFD.
    auto storage = NSTextStorage::create(std::string("a\xFF" "b\0c", 5), font);
    // The NUL is replaced too. The result is a, replacement, b, replacement, c, with each
    // replacement counting as one unit: 5 in all.
    EXPECT_EQ(storage->string(), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c");
    EXPECT_EQ(storage->length(), 5u);
    // A null font falls back to the 12-point system font.
    EXPECT_EQ(NSTextStorage::create("x", nullptr)->font(), UIFont::systemFontOfSize(12));

    // A NaN width behaves as no limit.
    TextLayout noLimit(kParagraph, std::nan(""));
    EXPECT_EQ(noLimit.lines().size(), 1u);

    TextLayout layout("abc", 300);
    NSRange range;
    // An index past the end gives a zero rect and an empty range at the end of the text.
    EXPECT_EQ(layout.manager->lineFragmentRectForGlyphAtIndex(99, &range), CGRectZero);
    EXPECT_EQ(range, NSMakeRange(3, 0));
    int calls = 0;
    // Location 1 plus a length of SIZE_MAX overflows. The enumeration still visits the single line
    // and calls back once.
    layout.manager->enumerateLineFragmentsForGlyphRange(NSMakeRange(1, std::numeric_limits<std::size_t>::max()),
        [&](CGRect, CGRect, const std::shared_ptr<NSTextContainer>&, NSRange, bool&) { ++calls; });
    EXPECT_EQ(calls, 1);

    auto other = NSTextContainer::create(CGSizeMake(300, kUnbounded));
    // A container that was never added to this manager holds no glyphs and uses no space.
    EXPECT_EQ(layout.manager->glyphRangeForTextContainer(other), NSMakeRange(0, 0));
    EXPECT_EQ(layout.manager->usedRectForTextContainer(other), CGRectZero);

    // A manager with no storage or container reports nothing, even for a null container.
    auto empty = NSLayoutManager::create();
    EXPECT_EQ(empty->numberOfGlyphs(), 0u);
    EXPECT_EQ(empty->usedRectForTextContainer(nullptr), CGRectZero);
    EXPECT_EQ(empty->lineFragmentRectForGlyphAtIndex(0), CGRectZero);
}

// Line breaks that follow from the glyph widths alone. A "w" of DejaVu Sans is
// 1675/2048 em and a space 651/2048 em.
TEST_F(NSLayoutManagerTest, LinesBreakWhereTheGlyphWidthsSayWithoutHyphensAndWithSpacesHanging)
{
    const FontFileAdvances advances("DejaVu Sans");
    const double w = advances.of("w", 16);
    const double space = advances.of(" ", 16);
    const double word = advances.of("word", 16);
    ASSERT_DOUBLE_EQ(w, 16.0 * 1675 / 2048);
    ASSERT_DOUBLE_EQ(space, 16.0 * 651 / 2048);
    // 70 w's make 10 lines of 7. The 10,000 w's make 1428 lines of 7 (9,996 letters) plus a line
    // of 4.
    const std::string ws(70, 'w');
    const std::string longWord = "a " + std::string(20, 'w');
    const std::string wideSpaces = "a" + std::string(100, ' ') + "b";
    // Longer than HarfBuzz is given at once.
    std::vector<std::string> longWordLines(1428, std::string(7, 'w'));
    longWordLines.push_back(std::string(4, 'w'));

    struct Case {
        std::string text;
        double width;
        std::vector<std::string> lines;
    };
    // A w at 16 points is 13.0859375 points, so seven w's take 91.6 points and eight take 104.7.
    // In 7.5 × w only seven fit, and at 3 × w exactly three do. With a width of word + 0.5 space
    // the second "word" cannot follow, so the first line keeps its space hanging.
    const Case cases[] = {
        // Seven fit in 93 points, eight do not; no hyphen takes a place.
        { ws, 93, std::vector<std::string>(10, std::string(7, 'w')) },
        { std::string(10000, 'w'), 93, longWordLines },
        // The run of spaces hangs past the edge; "b" wraps.
        { wideSpaces, 50, { "a" + std::string(100, ' '), "b" } },
        { "word     word     word     word", word + 4 * space, { "word     ", "word     ", "word     ", "word" } },
        { "word word", word + 0.5 * space, { "word ", "word" } },
        // A word too long for a line starts a line of its own, then breaks between letters.
        { longWord, 7.5 * w, { "a ", std::string(7, 'w'), std::string(7, 'w'), std::string(6, 'w') } },
        // Exactly full lines.
        { std::string(6, 'w'), 3 * w, { "www", "www" } },
        { "   lead", 1000, { "   lead" } },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(testing::PrintToString(entry.text) + " in " + std::to_string(entry.width));
        TextLayout layout(entry.text, entry.width, UIFont::systemFontOfSize(16));
        const auto lines = layout.lines();
        std::vector<std::string> texts;
        for (const auto& line : lines)
            texts.push_back(layout.textOf(line.glyphRange));
        EXPECT_EQ(texts, entry.lines);
        EXPECT_EQ(layout.lineCount(), entry.lines.size());
        for (std::size_t index = 0; index < lines.size(); ++index) {
            std::string measured = texts[index];
            // Spaces at a wrap hang and are not measured.
            if (index + 1 < lines.size())
                measured.erase(measured.find_last_not_of(' ') + 1);
            // The tolerance of 1e-9 requires the text system's widths to equal the plain HarfBuzz
            // sums.
            EXPECT_NEAR(lines[index].usedRect.size.width, advances.of(measured, 16), 1e-9) << index;
        }
    }
}

// Pango's own layout, without hyphens, breaks ordinary text where the text
// system does and measures its lines the same, whatever the fonts.
TEST_F(NSLayoutManagerTest, OrdinaryTextLaysOutAsPangoLaysItOut)
{
    const std::string texts[] = {
        kParagraph,
        std::string(kParagraph) + " \xF0\x9F\x98\x80 with an emoji \xF0\x9F\x98\x80\xF0\x9F\x98\x80 and two.",
    };
    for (const auto& text : texts) {
        // Each text is laid out at a narrow, a medium and a wide width, with and without emoji.
        for (double width : { 120.0, 300.0, 1000.0 }) {
            SCOPED_TRACE(text + " in " + std::to_string(width));
            TextLayout layout(text, width);
            const auto lines = layout.lines();
            std::vector<Line> pango;
            UIFont::withPangoContext([&](PangoContext* context) {
                PangoLayout* reference = pango_layout_new(context);
                pango_layout_set_font_description(reference, font->pangoFontDescription());
                pango_layout_set_text(reference, text.data(), static_cast<int>(text.size()));
                // Pango takes widths in its own units, PANGO_SCALE per point.
                pango_layout_set_width(reference, static_cast<int>(width * PANGO_SCALE));
                // Breaks between words and falls back to breaking between characters. The
                // attribute below turns hyphens off, as the text system does without them.
                pango_layout_set_wrap(reference, PANGO_WRAP_WORD_CHAR);
                PangoAttrList* attributes = pango_attr_list_new();
                pango_attr_list_insert(attributes, pango_attr_insert_hyphens_new(FALSE));
                pango_layout_set_attributes(reference, attributes);
                pango_attr_list_unref(attributes);
                PangoLayoutIter* iter = pango_layout_get_iter(reference);
                do {
                    PangoRectangle logical;
                    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
                    // Pango's index is a byte offset into the UTF-8 text. utf16Length turns it
                    // into the glyph location the manager reports. Only the location, used width,
                    // y and height are filled in.
                    const auto start = static_cast<std::size_t>(pango_layout_iter_get_index(iter));
                    pango.push_back({ CGRectMake(0, logical.y / double(PANGO_SCALE), 0, logical.height / double(PANGO_SCALE)),
                        CGRectMake(0, 0, logical.width / double(PANGO_SCALE), 0), NSMakeRange(utf16Length(text.substr(0, start)), 0) });
                } while (pango_layout_iter_next_line(iter));
                pango_layout_iter_free(iter);
                g_object_unref(reference);
            });
            ASSERT_EQ(lines.size(), pango.size());

            for (std::size_t index = 0; index < lines.size(); ++index) {
                // Pango rounds each advance at the size to its units.
                EXPECT_EQ(lines[index].glyphRange.location, pango[index].glyphRange.location) << index;
                EXPECT_NEAR(lines[index].usedRect.size.width, pango[index].usedRect.size.width, 0.05) << index;
                // Line positions and heights must agree within 0.01 points.
                EXPECT_NEAR(lines[index].rect.origin.y, pango[index].rect.origin.y, 0.01) << index;
                EXPECT_NEAR(lines[index].rect.size.height, pango[index].rect.size.height, 0.01) << index;
            }
        }
    }
}
