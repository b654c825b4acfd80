/*
 * Measures a string for measureText. measure scales the font size by fontScale's multiplier and
 * refuses it above UIFont::kMaximumPointSize, then resolves the font through FontResolver. It lays
 * the text out in a container of the given width and unbounded height and reads back the used
 * rectangle. Width and height are rounded up to the pixel grid with the width capped at the
 * container's width, and getLineCount walks the laid-out line fragments.
 */
#include "view-helpers/TextSizer.h"

#include "framework/Bridge.h"
#include "framework/FontResolver.h"
#include "framework/Utilities.h"
#include "platform/graphics/NSLayoutManager.h"
#include "platform/graphics/NSTextContainer.h"
#include "platform/graphics/NSTextStorage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Used as the container's height, and as its width when no finite width is given.
constexpr double kLargestExtent = std::numeric_limits<double>::max();
// A little room, so that laying the text out again in exactly the reported
// size cannot wrap its last word for a rounding error.
constexpr double kRoundingSlack = 0.001;

Value::Dictionary emptyResult()
{
    return {
        { "height", TextSizer::kEmptyTextHeight },
        { "lastLineWidth", 0 },
        { "lineCount", 0 },
        { "width", 0 },
    };
}

// Missing, NaN and both infinities map to kLargestExtent; zero and negative widths pass through
// unchanged.
double effectiveMaximumWidth(std::optional<double> width)
{
    if (!width || !std::isfinite(*width))
        return kLargestExtent;
    return *width;
}

// As JavaScript writes the number, for the sizes a refusal names.
std::string numberText(double value)
{
    if (std::isinf(value))
        return "Infinity";
    char buffer[32];
    // Whole numbers under 1e21 print in fixed notation with no fraction, so 1000000 reads
    // "1000000" where the shortest form would be "1e+06"; fractions and larger numbers take the
    // shortest form.
    auto [end, error] = std::abs(value) < 1e21 && value == std::floor(value)
        ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0)
        : std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
}

} // namespace

TextSizer::Result TextSizer::measure(const std::optional<std::string>& text, std::optional<double> width, double fontSize,
    PreciseWidth usePreciseWidth, FontScaling allowFontScaling, const std::optional<std::string>& fontFamily,
    const std::optional<std::string>& weight) const
{
    if (!text)
        return std::monostate {};
    const double scale = fontScale(allowFontScaling);
    // Checked before the empty-text case, so an infinite font size is refused even for empty text;
    // a NaN size compares false here and goes on to the font lookup, which gives no font.
    if (fontSize * scale > UIFont::kMaximumPointSize) {
        std::string message = "the font size of measureText must be at most " + numberText(UIFont::kMaximumPointSize) + " points, not " + numberText(fontSize * scale);
        if (scale != 1)
            message += " (" + numberText(fontSize) + " at the user's text size)";
        return Refusal { std::move(message) };
    }
    if (text->empty())
        return emptyResult();
    auto font = fontFromUserSpecs(fontSize, fontFamily, weight, scale);
    if (!font)
        return emptyResult();

    const double maximumWidth = effectiveMaximumWidth(width);
    auto container = NSTextContainer::create(CGSizeMake(maximumWidth, kLargestExtent));
    container->setLineFragmentPadding(0);
    container->setLineBreakMode(NSLineBreakByClipping);
    auto layoutManager = NSLayoutManager::create();
    layoutManager->addTextContainer(container);
    layoutManager->setAllowsNonContiguousLayout(true);
    layoutManager->setTextStorage(NSTextStorage::create(*text, std::move(font)));
    layoutManager->ensureLayoutForTextContainer(container);
    const CGRect used = layoutManager->usedRectForTextContainer(container);

    // Because kRoundingSlack is added before rounding up, a used height already on the grid still
    // moves up by one pixel.
    const double height = std::min(ceilPixelValue(used.size.height + kRoundingSlack), kLargestExtent);
    const double roundedWidth = ceilPixelValue(used.size.width + kRoundingSlack);
    // Rounding up can pass the limit, and then the limit itself is reported: text measured in
    // exactly its own exact width gets that width back unrounded.
    Value::Dictionary result {
        { "width", roundedWidth < maximumWidth ? roundedWidth : maximumWidth },
        { "height", height },
        { "lineCount", static_cast<double>(getLineCount(*layoutManager)) },
    };
    if (usePreciseWidth == PreciseWidth::Reported) {
        // Reported as laid out, without rounding; the text is non-empty by this point.
        const CGRect lastLine = layoutManager->lineFragmentUsedRectForGlyphAtIndex(layoutManager->numberOfGlyphs() - 1);
        result["lastLineWidth"] = lastLine.size.width;
    }
    return result;
}

std::size_t TextSizer::getLineCount(NSLayoutManager& layoutManager) const
{
    const std::size_t glyphs = layoutManager.numberOfGlyphs();
    std::size_t count = 0;
    // Each pass counts one line fragment and moves past all the glyphs it holds, or at least one;
    // a line holding no glyph, such as the empty one after a final newline, is never reached.
    for (std::size_t index = 0; index < glyphs; ++count) {
        NSRange range;
        layoutManager.lineFragmentRectForGlyphAtIndex(index, &range, AdditionalLayout::withheld);
        // Always forward, even for a range that does not reach past the glyph.
        index = std::max(index + 1, NSMaxRange(range));
    }
    return count;
}

double TextSizer::fontScale(FontScaling allowFontScaling) const
{
    if (allowFontScaling == FontScaling::Ignored)
        return 1;
    auto bridge = Bridge::current();
    // The multiplier comes from Bridge::current(), which need not be the bridge that installed the
    // module.
    const double multiplier = bridge ? bridge->accessibilityFontSizeMultiplier() : 1;
    // As FontResolver reads it.
    return std::isfinite(multiplier) && multiplier > 0 ? multiplier : 1;
}

std::shared_ptr<UIFont> TextSizer::fontFromUserSpecs(double fontSize, const std::optional<std::string>& fontFamily,
    const std::optional<std::string>& weight, double scale) const
{
    return FontResolver::font(fontFamily, fontSize, weight, scale);
}
