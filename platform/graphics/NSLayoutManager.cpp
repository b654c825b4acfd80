#include "platform/graphics/NSLayoutManager.h"

#include <pango/pango.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// Pango takes lengths as int, and as many attributes as characters and one.
constexpr std::size_t kLongestPangoText = std::numeric_limits<int>::max() - 1;
constexpr double kSpacesPerTab = 8;
constexpr std::size_t kLongestShapedRun = 4096;

bool isBounded(double extent)
{
    return std::isfinite(extent);
}

struct FontExtent {
    double ascent = 0;
    double descent = 0;
};

// The characters from `start` on take the extents of their font.
struct ShapedRun {
    std::size_t start;
    FontExtent extent;
};

// A paragraph shaped: each character's advance in points (a cluster's
// advance shared among its characters), its breaking attributes (one more
// than the characters), the fonts' vertical extents, and where its tabs are,
// whose advances depend on where they fall.
struct ShapedParagraph {
    std::vector<double> advances;
    std::vector<PangoLogAttr> attributes;
    std::vector<ShapedRun> runs;
    std::vector<std::size_t> tabs;
};

FontExtent extentOf(PangoFont* font, double unit)
{
    PangoRectangle logical {};
    pango_font_get_glyph_extents(font, PANGO_GLYPH_EMPTY, nullptr, &logical);
    return { -logical.y * unit, (logical.height + logical.y) * unit };
}

// Shapes the paragraphs of one layout in one font, keeping its Pango objects
// from one paragraph to the next.
class ParagraphShaper {
public:
    explicit ParagraphShaper(const UIFont& font)
        : m_font(font)
        , m_unit(font.layoutScale() / PANGO_SCALE)
    {
    }

    ~ParagraphShaper()
    {
        if (!m_attributes)
            return;
        UIFont::withPangoContext([&](PangoContext*) {
            pango_attr_list_unref(m_attributes);
            pango_glyph_string_free(m_glyphs);
        });
    }

    ParagraphShaper(const ParagraphShaper&) = delete;
    ParagraphShaper& operator=(const ParagraphShaper&) = delete;

    // Into `paragraph`, whose storage is reused. A paragraph longer than
    // Pango takes is shaped in pieces cut between characters.
    void shape(std::string_view text, ShapedParagraph& paragraph)
    {
        paragraph.advances.clear();
        paragraph.attributes.clear();
        paragraph.runs.clear();
        paragraph.tabs.clear();
        if (text.empty())
            return;
        UIFont::withPangoContext([&](PangoContext* context) {
            if (!m_attributes) {
                m_attributes = pango_attr_list_new();
                pango_attr_list_insert(m_attributes, pango_attr_font_desc_new(m_font.layoutFontDescription()));
                m_glyphs = pango_glyph_string_new();
            }
            do {
                std::size_t length = std::min(text.size(), kLongestPangoText);
                while (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
                    --length;
                shapePiece(context, text.substr(0, length), paragraph);
                text.remove_prefix(length);
            } while (!text.empty());
        });
    }

    // The extents of an empty line: its font's.
    FontExtent emptyLineExtent()
    {
        if (m_emptyLineExtent)
            return *m_emptyLineExtent;
        m_emptyLineExtent = FontExtent {};
        UIFont::withPangoContext([&](PangoContext* context) {
            if (PangoFont* loaded = pango_context_load_font(context, m_font.layoutFontDescription())) {
                m_emptyLineExtent = extentOf(loaded, m_unit);
                g_object_unref(loaded);
            }
        });
        return *m_emptyLineExtent;
    }

    // Tab stops fall every kSpacesPerTab space widths, as in Pango.
    double tabInterval()
    {
        if (!m_tabInterval) {
            ShapedParagraph space;
            shape(" ", space);
            m_tabInterval = kSpacesPerTab * space.advances.front();
        }
        return *m_tabInterval;
    }

private:
    // Appends `text`, at most kLongestPangoText bytes, to `paragraph`.
    void shapePiece(PangoContext* context, std::string_view text, ShapedParagraph& paragraph)
    {
        const int length = static_cast<int>(text.size());
        const std::size_t first = paragraph.advances.size();
        const auto characters = static_cast<std::size_t>(g_utf8_strlen(text.data(), length));
        paragraph.advances.resize(first + characters);
        // The piece's first attribute replaces the one its predecessor left at the seam.
        if (!paragraph.attributes.empty())
            paragraph.attributes.pop_back();
        paragraph.attributes.resize(first + characters + 1);
        pango_get_log_attrs(text.data(), length, -1, pango_context_get_language(context), &paragraph.attributes[first], static_cast<int>(characters + 1));

        GList* items = pango_itemize(context, text.data(), 0, length, m_attributes, nullptr);
        std::size_t character = first;
        for (GList* link = items; link; link = link->next) {
            auto* item = static_cast<PangoItem*>(link->data);
            while (static_cast<std::size_t>(item->num_chars) > kLongestShapedRun) {
                const std::size_t split = runSplit(paragraph.attributes, character);
                const char* itemText = text.data() + item->offset;
                const auto splitIndex = static_cast<int>(g_utf8_offset_to_pointer(itemText, static_cast<glong>(split)) - itemText);
                PangoItem* head = pango_item_split(item, splitIndex, static_cast<int>(split));
                shapeItem(text, *head, character, paragraph);
                pango_item_free(head);
            }
            shapeItem(text, *item, character, paragraph);
            pango_item_free(item);
        }
        g_list_free(items);
    }

    // A run longer than kLongestShapedRun characters is shaped in parts, so
    // that HarfBuzz and Pango hold no more than that at once: cut before a
    // word where there is one, else between graphemes (where a kerning pair
    // may be lost, once in so many characters of one word).
    static std::size_t runSplit(const std::vector<PangoLogAttr>& attributes, std::size_t start)
    {
        for (std::size_t length = kLongestShapedRun; length > 0; --length) {
            if (attributes[start + length].is_line_break)
                return length;
        }
        for (std::size_t length = kLongestShapedRun; length > 0; --length) {
            if (attributes[start + length].is_cursor_position)
                return length;
        }
        return kLongestShapedRun;
    }

    // Shapes `item` of the piece `text`, whose first character is the
    // paragraph's `character`, and moves `character` past it.
    void shapeItem(std::string_view text, const PangoItem& item, std::size_t& character, ShapedParagraph& paragraph)
    {
        const char* itemText = text.data() + item.offset;
        pango_shape_with_flags(itemText, item.length, text.data(), static_cast<int>(text.size()), &item.analysis, m_glyphs, PANGO_SHAPE_NONE);
        m_widths.assign(static_cast<std::size_t>(item.num_chars), 0);
        pango_glyph_string_get_logical_widths(m_glyphs, itemText, item.length, item.analysis.level, m_widths.data());
        for (std::size_t index = 0; index < m_widths.size(); ++index)
            paragraph.advances[character + index] = m_widths[index] * m_unit;
        paragraph.runs.push_back({ character, extentOf(item.analysis.font, m_unit) });
        for (const char* at = itemText; at < itemText + item.length; at = g_utf8_next_char(at), ++character) {
            if (*at == '\t')
                paragraph.tabs.push_back(character);
        }
    }

    const UIFont& m_font;
    const double m_unit;
    PangoAttrList* m_attributes = nullptr;
    PangoGlyphString* m_glyphs = nullptr;
    std::vector<int> m_widths;
    std::optional<FontExtent> m_emptyLineExtent;
    std::optional<double> m_tabInterval;
};

// Characters [start, end) of a paragraph, `width` wide.
struct BrokenLine {
    std::size_t start;
    std::size_t end;
    double width;
};

// Lines as long as fit in `available`, broken where the line breaking rules
// allow, and inside a word only where the word alone does not fit a line
// (between graphemes; a line holds one at least). White space never wraps:
// at a break it hangs past the edge and is left out of the line's width.
// Each line looks back only to its last break opportunity, so the work is
// linear in the paragraph.
class LineBreaker {
public:
    LineBreaker(const ShapedParagraph& paragraph, double available, double tabInterval)
        : m_paragraph(paragraph)
        , m_available(available)
        , m_tabInterval(tabInterval)
    {
    }

    std::vector<BrokenLine> lines() const
    {
        std::vector<BrokenLine> lines;
        std::size_t start = 0;
        do {
            lines.push_back(lineFrom(start));
            start = lines.back().end;
        } while (start < m_paragraph.advances.size());
        return lines;
    }

private:
    BrokenLine lineFrom(std::size_t start) const
    {
        const std::size_t count = m_paragraph.advances.size();
        double pen = 0;
        // Up to the end of the last character that is not white space.
        double inked = 0;
        std::optional<BrokenLine> wordBreak;
        std::optional<BrokenLine> graphemeBreak;
        bool overflowing = false;
        for (std::size_t index = start; index < count; ++index) {
            const PangoLogAttr& attribute = m_paragraph.attributes[index];
            if (index > start) {
                if (attribute.is_mandatory_break)
                    return { start, index, pen };
                if (attribute.is_line_break)
                    wordBreak = BrokenLine { start, index, inked };
                if (attribute.is_char_break || attribute.is_line_break) {
                    if (overflowing)
                        return { start, index, inked };
                    graphemeBreak = BrokenLine { start, index, inked };
                }
            }
            const double advance = advanceAt(index, pen);
            if (!attribute.is_white) {
                if (pen + advance > m_available && index > start) {
                    if (wordBreak)
                        return *wordBreak;
                    if (graphemeBreak)
                        return *graphemeBreak;
                    overflowing = true;
                }
                inked = pen + advance;
            }
            pen += advance;
        }
        return { start, count, pen };
    }

    double advanceAt(std::size_t index, double pen) const
    {
        const auto& tabs = m_paragraph.tabs;
        if (tabs.empty() || !std::binary_search(tabs.begin(), tabs.end(), index) || m_tabInterval <= 0)
            return m_paragraph.advances[index];
        return (std::floor(pen / m_tabInterval) + 1) * m_tabInterval - pen;
    }

    const ShapedParagraph& m_paragraph;
    double m_available;
    double m_tabInterval;
};

// The tallest ascent and descent of the runs under lines that come in order.
class RunExtents {
public:
    explicit RunExtents(const std::vector<ShapedRun>& runs)
        : m_runs(runs)
    {
    }

    FontExtent over(std::size_t start, std::size_t end)
    {
        while (m_next + 1 < m_runs.size() && m_runs[m_next + 1].start <= start)
            ++m_next;
        FontExtent extent;
        for (std::size_t index = m_next; index < m_runs.size() && (index == m_next || m_runs[index].start < end); ++index) {
            extent.ascent = std::max(extent.ascent, m_runs[index].extent.ascent);
            extent.descent = std::max(extent.descent, m_runs[index].extent.descent);
        }
        return extent;
    }

private:
    const std::vector<ShapedRun>& m_runs;
    std::size_t m_next = 0;
};

// Where a paragraph ends: the bytes of its text, then of its separator (a
// line feed, a carriage return, both, or U+2029), up to `next`.
struct ParagraphBounds {
    std::size_t end;
    std::size_t next;
};

ParagraphBounds paragraphFrom(const std::string& text, std::size_t start)
{
    for (std::size_t index = start; index < text.size(); ++index) {
        if (text[index] == '\n')
            return { index, index + 1 };
        if (text[index] == '\r')
            return { index, index + 1 < text.size() && text[index + 1] == '\n' ? index + 2 : index + 1 };
        if (text[index] == '\xE2' && text.compare(index, 3, "\xE2\x80\xA9") == 0)
            return { index, index + 3 };
    }
    return { text.size(), text.size() };
}

// Converts ascending byte offsets of a UTF-8 text to UTF-16 offsets in one pass.
class Utf16Cursor {
public:
    explicit Utf16Cursor(const std::string& text)
        : m_text(text)
    {
    }

    std::size_t offsetAt(std::size_t byte)
    {
        for (; m_byte < byte; ++m_byte) {
            auto value = static_cast<unsigned char>(m_text[m_byte]);
            if ((value & 0xC0) != 0x80)
                m_offset += value >= 0xF0 ? 2 : 1;
        }
        return m_offset;
    }

private:
    const std::string& m_text;
    std::size_t m_byte = 0;
    std::size_t m_offset = 0;
};

// Converts ascending character indices of a paragraph to byte offsets in the text.
class CharacterCursor {
public:
    CharacterCursor(const std::string& text, std::size_t start)
        : m_text(text)
        , m_byte(start)
    {
    }

    std::size_t byteAt(std::size_t character)
    {
        for (; m_character < character; ++m_character)
            m_byte = static_cast<std::size_t>(g_utf8_next_char(m_text.data() + m_byte) - m_text.data());
        return m_byte;
    }

private:
    const std::string& m_text;
    std::size_t m_byte;
    std::size_t m_character = 0;
};

std::size_t saturatingMaxRange(NSRange range)
{
    return range.length > std::numeric_limits<std::size_t>::max() - range.location ? std::numeric_limits<std::size_t>::max() : NSMaxRange(range);
}

} // namespace

std::shared_ptr<NSLayoutManager> NSLayoutManager::create()
{
    return std::shared_ptr<NSLayoutManager>(new NSLayoutManager);
}

void NSLayoutManager::addTextContainer(std::shared_ptr<NSTextContainer> container)
{
    if (container)
        m_textContainers.push_back(std::move(container));
}

void NSLayoutManager::setTextStorage(std::shared_ptr<NSTextStorage> textStorage)
{
    m_textStorage = std::move(textStorage);
    // A new storage may sit where a released one was.
    m_laidOutFor.reset();
}

std::size_t NSLayoutManager::numberOfGlyphs() const
{
    return m_textStorage ? m_textStorage->length() : 0;
}

void NSLayoutManager::ensureLayoutForTextContainer(const std::shared_ptr<NSTextContainer>&)
{
    layOutIfNeeded();
}

NSRange NSLayoutManager::glyphRangeForTextContainer(const std::shared_ptr<NSTextContainer>& container)
{
    layOutIfNeeded();
    if (!isFirstContainer(container))
        return {};
    return { 0, laidOutGlyphEnd() };
}

CGRect NSLayoutManager::usedRectForTextContainer(const std::shared_ptr<NSTextContainer>& container)
{
    layOutIfNeeded();
    if (!isFirstContainer(container))
        return CGRectZero;
    CGRect used = CGRectNull;
    for (const auto& fragment : m_lineFragments)
        used = CGRectUnion(used, fragment.usedRect);
    if (m_extraLineFragment)
        used = CGRectUnion(used, m_extraLineFragment->usedRect);
    return CGRectIsNull(used) ? CGRectZero : used;
}

CGRect NSLayoutManager::lineFragmentRectForGlyphAtIndex(std::size_t glyphIndex, NSRange* effectiveGlyphRange, AdditionalLayout layout)
{
    const LineFragment* fragment = lineFragmentForGlyph(glyphIndex, effectiveGlyphRange, layout);
    return fragment ? fragment->rect : CGRectZero;
}

CGRect NSLayoutManager::lineFragmentUsedRectForGlyphAtIndex(std::size_t glyphIndex, NSRange* effectiveGlyphRange, AdditionalLayout layout)
{
    const LineFragment* fragment = lineFragmentForGlyph(glyphIndex, effectiveGlyphRange, layout);
    return fragment ? fragment->usedRect : CGRectZero;
}

void NSLayoutManager::enumerateLineFragmentsForGlyphRange(NSRange glyphRange, const LineFragmentBlock& block)
{
    auto protectedThis = shared_from_this();
    layOutIfNeeded();
    if (m_textContainers.empty())
        return;
    // The block may change the storage or the container and so the layout.
    auto container = m_textContainers.front();
    auto fragments = m_lineFragments;
    const std::size_t end = saturatingMaxRange(glyphRange);
    bool stop = false;
    for (const auto& fragment : fragments) {
        if (NSMaxRange(fragment.glyphRange) <= glyphRange.location)
            continue;
        if (fragment.glyphRange.location >= end || stop)
            break;
        block(fragment.rect, fragment.usedRect, container, fragment.glyphRange, stop);
    }
}

CGRect NSLayoutManager::extraLineFragmentRect()
{
    layOutIfNeeded();
    return m_extraLineFragment ? m_extraLineFragment->rect : CGRectZero;
}

CGRect NSLayoutManager::extraLineFragmentUsedRect()
{
    layOutIfNeeded();
    return m_extraLineFragment ? m_extraLineFragment->usedRect : CGRectZero;
}

NSLayoutManager::LayoutInputs NSLayoutManager::currentInputs() const
{
    LayoutInputs inputs;
    inputs.storage = m_textStorage.get();
    if (m_textContainers.empty())
        return inputs;
    const auto& container = *m_textContainers.front();
    inputs.container = &container;
    inputs.size = container.size();
    inputs.lineFragmentPadding = container.lineFragmentPadding();
    inputs.lineBreakMode = container.lineBreakMode();
    inputs.maximumNumberOfLines = container.maximumNumberOfLines();
    return inputs;
}

bool NSLayoutManager::hasCurrentLayout() const
{
    return m_laidOutFor && *m_laidOutFor == currentInputs();
}

void NSLayoutManager::layOutIfNeeded()
{
    if (hasCurrentLayout())
        return;
    m_laidOutFor = currentInputs();
    m_lineFragments.clear();
    m_extraLineFragment.reset();
    // A storage has no font only where even the default family is missing.
    if (m_textStorage && m_textStorage->font() && !m_textContainers.empty())
        layOut(*m_textStorage, *m_textContainers.front());
}

void NSLayoutManager::layOut(const NSTextStorage& storage, const NSTextContainer& container)
{
    const CGSize size = container.size();
    const double padding = std::isfinite(container.lineFragmentPadding()) ? container.lineFragmentPadding() : 0;
    const double available = isBounded(size.width) ? std::max(size.width - 2 * padding, 0.0) : HUGE_VAL;
    const std::size_t maximumLines = container.maximumNumberOfLines();
    const std::string& text = storage.string();
    ParagraphShaper shaper(*storage.font());
    ShapedParagraph shaped;

    // A line a paragraph at least, where the container's height takes them
    // all: one allocation for a text of many short lines.
    if (!(size.height < std::numeric_limits<double>::max())) {
        const auto paragraphs = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
        m_lineFragments.reserve(maximumLines ? std::min(paragraphs, maximumLines) : paragraphs);
    }
    Utf16Cursor cursor(text);
    double y = 0;
    // Where the paragraph of the last line held ends.
    std::size_t heldParagraphEnd = 0;
    auto fits = [&](double height) {
        return (maximumLines == 0 || m_lineFragments.size() < maximumLines) && (!isBounded(size.height) || y + height <= size.height);
    };
    auto fragment = [&](std::size_t start, std::size_t end, double width, FontExtent extent) {
        const double height = extent.ascent + extent.descent;
        return LineFragment {
            { start, end - start },
            CGRectMake(0, y, size.width, height),
            CGRectMake(0, y, width + 2 * padding, height),
        };
    };

    bool allFit = true;
    for (std::size_t start = 0; allFit;) {
        const ParagraphBounds bounds = paragraphFrom(text, start);
        const std::size_t paragraphStart = cursor.offsetAt(start);
        if (start == text.size()) {
            // The empty line after a final separator, or of an empty text.
            const FontExtent extent = shaper.emptyLineExtent();
            if (fits(extent.ascent + extent.descent))
                m_extraLineFragment = fragment(paragraphStart, paragraphStart, 0, extent);
            break;
        }
        const std::string_view content = std::string_view(text).substr(start, bounds.end - start);
        shaper.shape(content, shaped);
        RunExtents runs(shaped.runs);
        CharacterCursor characters(text, start);
        const std::size_t heldBefore = m_lineFragments.size();
        const std::vector<BrokenLine> lines = LineBreaker(shaped, available, shaped.tabs.empty() ? 0 : shaper.tabInterval()).lines();
        for (std::size_t index = 0; index < lines.size(); ++index) {
            const BrokenLine& line = lines[index];
            const FontExtent extent = content.empty() ? shaper.emptyLineExtent() : runs.over(line.start, line.end);
            if (!fits(extent.ascent + extent.descent)) {
                allFit = false;
                break;
            }
            const std::size_t lineStart = cursor.offsetAt(characters.byteAt(line.start));
            const std::size_t lineEnd = cursor.offsetAt(index + 1 < lines.size() ? characters.byteAt(line.end) : bounds.next);
            m_lineFragments.push_back(fragment(lineStart, lineEnd, line.width, extent));
            y += m_lineFragments.back().rect.size.height;
        }
        if (m_lineFragments.size() > heldBefore)
            heldParagraphEnd = cursor.offsetAt(bounds.next);
        if (bounds.next == text.size() && bounds.end == bounds.next)
            break;
        start = bounds.next;
    }

    if (allFit || m_lineFragments.empty() || container.lineBreakMode() != NSLineBreakByClipping)
        return;
    // The last line held runs on, unwrapped, to its paragraph's end: wider
    // than the line it wrapped from, so clipped at the container's width.
    LineFragment& last = m_lineFragments.back();
    if (NSMaxRange(last.glyphRange) == heldParagraphEnd)
        return;
    last.glyphRange.length = heldParagraphEnd - last.glyphRange.location;
    if (isBounded(size.width))
        last.usedRect.size.width = size.width;
}

bool NSLayoutManager::isFirstContainer(const std::shared_ptr<NSTextContainer>& container) const
{
    return container && !m_textContainers.empty() && m_textContainers.front() == container;
}

std::size_t NSLayoutManager::laidOutGlyphEnd() const
{
    return m_lineFragments.empty() ? 0 : NSMaxRange(m_lineFragments.back().glyphRange);
}

const NSLayoutManager::LineFragment* NSLayoutManager::fragmentContaining(std::size_t glyphIndex)
{
    auto contains = [&](std::size_t index) {
        const NSRange range = m_lineFragments[index].glyphRange;
        return range.location <= glyphIndex && glyphIndex < NSMaxRange(range);
    };
    // Callers walk the lines in order: the next query is most often for the
    // line of the last one or the line after it.
    for (std::size_t index = m_lastFragment; index < m_lineFragments.size() && index <= m_lastFragment + 1; ++index) {
        if (contains(index))
            return &m_lineFragments[m_lastFragment = index];
    }
    auto after = std::upper_bound(m_lineFragments.begin(), m_lineFragments.end(), glyphIndex,
        [](std::size_t index, const LineFragment& fragment) { return index < fragment.glyphRange.location; });
    if (after == m_lineFragments.begin() || !contains(static_cast<std::size_t>(after - 1 - m_lineFragments.begin())))
        return nullptr;
    m_lastFragment = static_cast<std::size_t>(after - 1 - m_lineFragments.begin());
    return &m_lineFragments[m_lastFragment];
}

const NSLayoutManager::LineFragment* NSLayoutManager::lineFragmentForGlyph(std::size_t glyphIndex, NSRange* effectiveGlyphRange, AdditionalLayout layout)
{
    if (layout == AdditionalLayout::allowed)
        layOutIfNeeded();
    const bool laidOut = hasCurrentLayout();
    const LineFragment* found = nullptr;
    if (laidOut)
        found = fragmentContaining(glyphIndex);
    if (!effectiveGlyphRange)
        return found;
    if (found) {
        *effectiveGlyphRange = found->glyphRange;
        return found;
    }
    const std::size_t glyphs = numberOfGlyphs();
    const std::size_t unplacedStart = laidOut ? laidOutGlyphEnd() : 0;
    *effectiveGlyphRange = glyphIndex < glyphs ? NSRange { unplacedStart, glyphs - unplacedStart } : NSRange { glyphs, 0 };
    return found;
}
