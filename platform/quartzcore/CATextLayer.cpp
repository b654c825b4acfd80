/*
 * Draws a text layer's string into a Cairo context with Pango, and copies the text properties into
 * presentation copies. drawText() resolves the font and lays the text out at the font's layout
 * scale. It then applies alignment and either wrapping or a block offset. Last, it clips to the
 * bounds and paints in the foreground colour with its alpha times the opacity.
 */
#include "platform/quartzcore/CATextLayer.h"

#include "platform/graphics/CairoTransform.h"
#include "platform/graphics/PangoLayoutText.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <climits>
#include <cmath>

std::shared_ptr<CATextLayer> CATextLayer::create()
{
    // Uses new rather than std::make_shared because the constructor is private.
    return std::shared_ptr<CATextLayer>(new CATextLayer);
}

std::shared_ptr<CALayer> CATextLayer::presentationLayer() const
{
    auto copy = create();
    // presentInto() fills the copy's base layer state; the text fields are then copied directly.
    presentInto(*copy);
    copy->m_string = m_string;
    copy->m_font = m_font;
    copy->m_fontSize = m_fontSize;
    copy->m_foregroundColor = m_foregroundColor;
    copy->m_alignmentMode = m_alignmentMode;
    copy->m_wrapped = m_wrapped;
    return copy;
}

void CATextLayer::drawText(cairo_t* cairo, double opacity) const
{
    const CGRect area = CGRectStandardize(bounds());
    // Nothing to draw for an empty string, empty bounds or a colour with a non-finite channel.
    if (m_string.empty() || CGRectIsEmpty(area) || !m_foregroundColor.isFinite())
        return;
    // A null m_font means the system font. Either call may give null, and then nothing is drawn.
    auto font = m_font ? UIFont::fontWithFamily(m_font->familyName(), m_font->weight(), m_fontSize)
                       : UIFont::systemFontOfSize(m_fontSize);
    if (!font)
        return;
    // Laid out at the text system's one size and scaled down, as measuring
    // does: no size reaches the limits of Pango's units.
    const double scale = font->layoutScale();
    UIFont::withPangoContext([&](PangoContext* context) {
        PangoLayout* layout = pango_layout_new(context);
        setLayoutText(layout, m_string);
        pango_layout_set_font_description(layout, font->layoutFontDescription());
        // The bounds width in layout units: divided by the scale, because the layout is drawn
        // scaled up by it.
        const double width = area.size.width / scale;
        switch (m_alignmentMode) {
        case AlignmentMode::Natural:
            break;
        case AlignmentMode::Left:
            // Turning off automatic direction keeps the layout's left alignment even for
            // right-to-left paragraphs.
            pango_layout_set_auto_dir(layout, FALSE);
            break;
        case AlignmentMode::Center:
            pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
            break;
        case AlignmentMode::Right:
            pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
            break;
        }
        double offset = 0;
        if (m_wrapped) {
            // Clamped to INT_MAX before the cast, since very wide bounds times PANGO_SCALE would
            // overflow int.
            pango_layout_set_width(layout, static_cast<int>(std::min(width * PANGO_SCALE, static_cast<double>(INT_MAX))));
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        } else if (m_alignmentMode == AlignmentMode::Center || m_alignmentMode == AlignmentMode::Right) {
            // Unwrapped lines align among themselves; the block aligns in the bounds.
            PangoRectangle logical;
            pango_layout_get_extents(layout, nullptr, &logical);
            // The spare width is negative when the text is wider than the bounds. For example, a
            // width of 100 with text of 60 gives an offset of 20 when centred, or 40 when
            // right-aligned.
            const double spare = width - static_cast<double>(logical.width) / PANGO_SCALE;
            offset = m_alignmentMode == AlignmentMode::Center ? spare / 2 : spare;
        }
        cairo_save(cairo);
        cairo_rectangle(cairo, area.origin.x, area.origin.y, area.size.width, area.size.height);
        cairo_clip(cairo);
        cairo_matrix_t placement;
        // Scales the layout back up to points and places it at the top left of the bounds. The
        // offset is in layout units, so it is scaled with it.
        cairo_matrix_init(&placement, scale, 0, 0, scale, area.origin.x + offset * scale, area.origin.y);
        // Painting is skipped when the matrix cannot be inverted; the save and restore still pair
        // up.
        if (applyInvertibleTransform(cairo, placement)) {
            cairo_set_source_rgba(cairo, m_foregroundColor.red, m_foregroundColor.green, m_foregroundColor.blue, m_foregroundColor.alpha * opacity);
            pango_cairo_show_layout(cairo, layout);
        }
        cairo_restore(cairo);
        // Released inside the callback, after painting, because the layout was made from this
        // context.
        g_object_unref(layout);
    });
}
