#include "platform/graphics/NSLayoutManager.h"

#include <pango/pango.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

struct PangoLine {
    int startByte;
    int lengthWithoutBreak;
    double x, y, width, height;
};

bool isBounded(double extent)
{
    return std::isfinite(extent) && extent < NSTextContainer::kUnboundedExtent;
}

double fromPangoUnits(int value)
{
    return static_cast<double>(value) / PANGO_SCALE;
}

std::vector<PangoLine> pangoLines(const NSTextStorage& storage, std::optional<double> wrapWidth)
{
    std::vector<PangoLine> lines;
    UIFont::withPangoContext([&](PangoContext* context) {
        PangoLayout* layout = pango_layout_new(context);
        if (storage.font())
            pango_layout_set_font_description(layout, storage.font()->pangoFontDescription());
        pango_layout_set_text(layout, storage.string().data(), static_cast<int>(storage.string().size()));
        if (wrapWidth) {
            pango_layout_set_width(layout, static_cast<int>(std::lround(*wrapWidth * PANGO_SCALE)));
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        }
        lines.reserve(static_cast<std::size_t>(pango_layout_get_line_count(layout)));
        PangoLayoutIter* iter = pango_layout_get_iter(layout);
        do {
            PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(iter, nullptr, &logical);
            lines.push_back({ line->start_index, line->length, fromPangoUnits(logical.x), fromPangoUnits(logical.y),
                fromPangoUnits(logical.width), fromPangoUnits(logical.height) });
        } while (pango_layout_iter_next_line(iter));
        pango_layout_iter_free(iter);
        g_object_unref(layout);
    });
    return lines;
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
    if (m_textStorage && !m_textContainers.empty())
        layOut(*m_textStorage, *m_textContainers.front());
}

void NSLayoutManager::layOut(const NSTextStorage& storage, const NSTextContainer& container)
{
    const CGSize size = container.size();
    const double padding = std::isfinite(container.lineFragmentPadding()) ? container.lineFragmentPadding() : 0;
    std::optional<double> wrapWidth;
    if (isBounded(size.width))
        wrapWidth = std::clamp(size.width - 2 * padding, 0.0, NSTextContainer::kUnboundedExtent);
    const std::vector<PangoLine> lines = pangoLines(storage, wrapWidth);

    const std::string& text = storage.string();
    const std::size_t maximumLines = container.maximumNumberOfLines();
    Utf16Cursor cursor(text);
    auto endByteOfLine = [&](std::size_t index) {
        return index + 1 < lines.size() ? static_cast<std::size_t>(lines[index + 1].startByte) : text.size();
    };
    bool allFit = true;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const PangoLine& line = lines[index];
        const bool fits = (maximumLines == 0 || m_lineFragments.size() < maximumLines)
            && (!isBounded(size.height) || line.y + line.height <= size.height);
        const std::size_t start = cursor.offsetAt(static_cast<std::size_t>(line.startByte));
        const std::size_t end = cursor.offsetAt(endByteOfLine(index));
        const LineFragment fragment {
            { start, end - start },
            CGRectMake(0, line.y, size.width, line.height),
            CGRectMake(line.x, line.y, line.width + 2 * padding, line.height),
        };
        if (start == end) {
            // Only the last line can be empty: the one after a final line break.
            if (fits)
                m_extraLineFragment = fragment;
            break;
        }
        if (!fits) {
            allFit = false;
            break;
        }
        m_lineFragments.push_back(fragment);
    }

    if (allFit || m_lineFragments.empty() || container.lineBreakMode() != NSLineBreakByClipping)
        return;
    // The last line held runs on, unwrapped, to its paragraph's end: wider
    // than the line it wrapped from, so clipped at the container's width.
    std::size_t index = m_lineFragments.size() - 1;
    auto endsParagraph = [&](std::size_t line) {
        return static_cast<std::size_t>(lines[line].startByte + lines[line].lengthWithoutBreak) < endByteOfLine(line);
    };
    while (!endsParagraph(index) && index + 1 < lines.size())
        ++index;
    LineFragment& last = m_lineFragments.back();
    last.glyphRange.length = cursor.offsetAt(endByteOfLine(index)) - last.glyphRange.location;
    if (wrapWidth)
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

const NSLayoutManager::LineFragment* NSLayoutManager::lineFragmentForGlyph(std::size_t glyphIndex, NSRange* effectiveGlyphRange, AdditionalLayout layout)
{
    if (layout == AdditionalLayout::allowed)
        layOutIfNeeded();
    const bool laidOut = hasCurrentLayout();
    const LineFragment* found = nullptr;
    if (laidOut) {
        auto after = std::upper_bound(m_lineFragments.begin(), m_lineFragments.end(), glyphIndex,
            [](std::size_t index, const LineFragment& fragment) { return index < fragment.glyphRange.location; });
        if (after != m_lineFragments.begin() && glyphIndex < NSMaxRange((after - 1)->glyphRange))
            found = &*(after - 1);
    }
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
