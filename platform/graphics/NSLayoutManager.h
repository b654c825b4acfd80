#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/graphics/NSTextContainer.h"
#include "platform/graphics/NSTextStorage.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Whether a query may lay out text that is not laid out yet.
enum class AdditionalLayout {
    allowed,
    withheld,
};

// Lays its text storage out in its first text container, paragraph by
// paragraph: Pango shapes each paragraph once and finds where its lines may
// break; the lines are filled here, in doubles. As on the platform, no hyphen
// is added where a word breaks, and white space at a wrap hangs past the edge
// and is left out of the line's width. Glyph indices are the UTF-16
// code-unit indices of the text, one glyph per code unit (a line break too),
// so glyph ranges are the string's ranges; a line fragment's range runs up to
// the next one's, taking in the line break or the spaces it wrapped at.
//
// Only the first container receives text. When it cannot hold every line
// (its height or maximumNumberOfLines), the glyphs that do not fit lie in no
// line fragment; with NSLineBreakByClipping the last line it holds runs on to
// the end of its paragraph instead, clipped at the container's width.
//
// A text that is empty or ends with a line break has the extra line
// fragment: the empty line after it, which holds no glyph, is reported by
// extraLineFragmentRect() rather than to the glyph queries, and counts in
// usedRectForTextContainer.
//
// Layout is complete up to what the container holds, never partial: the
// first query after a change of the storage or the container lays everything
// out again, in time linear in the text. Used from one thread at a time; the
// Pango work runs under UIFont's Pango lock, taken a paragraph at a time.
class NSLayoutManager : public std::enable_shared_from_this<NSLayoutManager> {
public:
    using LineFragmentBlock = std::function<void(CGRect rect, CGRect usedRect, const std::shared_ptr<NSTextContainer>& container, NSRange glyphRange, bool& stop)>;

    static std::shared_ptr<NSLayoutManager> create();

    void addTextContainer(std::shared_ptr<NSTextContainer> container);
    const std::vector<std::shared_ptr<NSTextContainer>>& textContainers() const { return m_textContainers; }
    // Held strongly: nothing else needs to keep the storage alive.
    void setTextStorage(std::shared_ptr<NSTextStorage> textStorage);
    const std::shared_ptr<NSTextStorage>& textStorage() const { return m_textStorage; }
    // Layout is never partial whatever this says; kept for callers written
    // against the platform.
    void setAllowsNonContiguousLayout(bool allows) { m_allowsNonContiguousLayout = allows; }
    bool allowsNonContiguousLayout() const { return m_allowsNonContiguousLayout; }

    void ensureLayoutForTextContainer(const std::shared_ptr<NSTextContainer>& container);
    std::size_t numberOfGlyphs() const;
    NSRange glyphRangeForTextContainer(const std::shared_ptr<NSTextContainer>& container);
    CGRect usedRectForTextContainer(const std::shared_ptr<NSTextContainer>& container);

    // A glyph in no line fragment (outside the container, past the text, or
    // not laid out while layout is withheld) gives CGRectZero, and as its
    // effective range the glyphs from there to the end that are in no line
    // fragment either.
    CGRect lineFragmentRectForGlyphAtIndex(std::size_t glyphIndex, NSRange* effectiveGlyphRange = nullptr, AdditionalLayout layout = AdditionalLayout::allowed);
    CGRect lineFragmentUsedRectForGlyphAtIndex(std::size_t glyphIndex, NSRange* effectiveGlyphRange = nullptr, AdditionalLayout layout = AdditionalLayout::allowed);
    // In glyph order; the block may set stop to end the enumeration early.
    void enumerateLineFragmentsForGlyphRange(NSRange glyphRange, const LineFragmentBlock& block);

    // CGRectZero when there is no extra line fragment.
    CGRect extraLineFragmentRect();
    CGRect extraLineFragmentUsedRect();

private:
    struct LineFragment {
        NSRange glyphRange;
        CGRect rect;
        CGRect usedRect;
    };

    struct LayoutInputs {
        const NSTextStorage* storage = nullptr;
        const NSTextContainer* container = nullptr;
        CGSize size;
        double lineFragmentPadding = 0;
        NSLineBreakMode lineBreakMode = NSLineBreakByWordWrapping;
        std::size_t maximumNumberOfLines = 0;
        bool operator==(const LayoutInputs&) const = default;
    };

    NSLayoutManager() = default;

    LayoutInputs currentInputs() const;
    bool hasCurrentLayout() const;
    void layOutIfNeeded();
    void layOut(const NSTextStorage& storage, const NSTextContainer& container);
    bool isFirstContainer(const std::shared_ptr<NSTextContainer>& container) const;
    std::size_t laidOutGlyphEnd() const;
    const LineFragment* lineFragmentForGlyph(std::size_t glyphIndex, NSRange* effectiveGlyphRange, AdditionalLayout layout);
    const LineFragment* fragmentContaining(std::size_t glyphIndex);

    std::vector<std::shared_ptr<NSTextContainer>> m_textContainers;
    std::shared_ptr<NSTextStorage> m_textStorage;
    bool m_allowsNonContiguousLayout = false;

    std::optional<LayoutInputs> m_laidOutFor;
    std::vector<LineFragment> m_lineFragments;
    std::optional<LineFragment> m_extraLineFragment;
    // Where the last lookup found its glyph.
    std::size_t m_lastFragment = 0;
};
