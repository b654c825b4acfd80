/*
 * Measures and draws a string with one set of attributes through Pango and cairo. Each public call
 * builds a layout at the font's layout size inside UIFont::withPangoContext, reads its extents or
 * shows it, and then unreferences it. Pango lengths in PANGO_SCALE units are turned into points by
 * multiplying by the font's layoutScale, and drawing applies the same scale as a cairo matrix.
 * With UsesLineFragmentOrigin, the rectangle's width wraps the lines and its origin is the top of
 * the first line. Otherwise lines do not wrap and the origin is the first baseline. A shadow is
 * drawn before the text, and inkRectWithRect widens its result to cover it.
 */
#include "platform/uikit/NSAttributedString.h"

#include "platform/foundation/Dispatch.h"
#include "platform/graphics/CairoBlur.h"
#include "platform/graphics/CairoTransform.h"
#include "platform/graphics/PangoLayoutText.h"
#include "platform/uikit/UIGraphics.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace {

// This point size is used when the attributes carry no font.
constexpr double kDefaultPointSize = 12;

// Laid out at the text system's one size; lengths times `scale` are points.
PangoLayout* makeLayout(PangoContext* context, const std::string& text, const UIFont& font, double width)
{
    PangoLayout* layout = pango_layout_new(context);
    setLayoutText(layout, text);
    pango_layout_set_font_description(layout, font.layoutFontDescription());
    // Only a finite positive width wraps, so 0, a negative width, NaN and infinity leave lines
    // unwrapped. The width is divided by the layout scale because the layout works at its own
    // size, and it is capped at INT_MAX before the cast to Pango's int.
    if (std::isfinite(width) && width > 0) {
        pango_layout_set_width(layout, static_cast<int>(std::min(width / font.layoutScale() * PANGO_SCALE, static_cast<double>(INT_MAX))));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    return layout;
}

double wrapWidth(CGSize size, NSStringDrawingOptions options)
{
    // Only the exact UsesLineFragmentOrigin value wraps. Any other options measure with no width
    // limit.
    return options == NSStringDrawingOptions::UsesLineFragmentOrigin ? size.width : std::numeric_limits<double>::infinity();
}

CGRect pointsRect(const PangoRectangle& rect, double scale)
{
    // For example, a width of 10240 Pango units at scale 0.5 is 10240 × 0.5 / 1024 = 5 points.
    return CGRectMake(rect.x * scale / PANGO_SCALE, rect.y * scale / PANGO_SCALE, rect.width * scale / PANGO_SCALE, rect.height * scale / PANGO_SCALE);
}

// How far above the top of its first line the rectangle's origin is.
double originDrop(PangoLayout* layout, NSStringDrawingOptions options, double scale)
{
    // With the origin at the first baseline, the layout moves up by the baseline distance, so its
    // top lands above the given point.
    if (options == NSStringDrawingOptions::UsesLineFragmentOrigin)
        return 0;
    return pango_layout_get_baseline(layout) * scale / PANGO_SCALE;
}

void showLayout(cairo_t* cairo, PangoLayout* layout, CGPoint origin, double scale)
{
    cairo_save(cairo);
    cairo_matrix_t placement;
    // The matrix scales and translates in one step, so Pango draws at its layout size and comes
    // out at the font's size with its top-left at origin. When applyInvertibleTransform reports
    // false nothing is drawn, and save and restore leave the caller's matrix unchanged.
    cairo_matrix_init(&placement, scale, 0, 0, scale, origin.x, origin.y);
    if (applyInvertibleTransform(cairo, placement))
        pango_cairo_show_layout(cairo, layout);
    cairo_restore(cairo);
}

CGRect inkRect(PangoLayout* layout, CGPoint origin, double scale)
{
    PangoRectangle ink;
    pango_layout_get_extents(layout, &ink, nullptr);
    return CGRectOffset(pointsRect(ink, scale), origin.x, origin.y);
}

bool hasUsableOffset(const NSShadow& shadow)
{
    // An offset that is NaN or infinite skips the whole shadow, both when drawing and in the ink
    // rectangle.
    return std::isfinite(shadow.shadowOffset.width) && std::isfinite(shadow.shadowOffset.height);
}

// The platform's blur radius is about two standard deviations.
double shadowSigma(const NSShadow& shadow)
{
    // A radius of 6 gives sigma 3. A NaN or infinite radius gives 0, and the clamp keeps the
    // radius within 0 to 1000.
    return (std::isfinite(shadow.shadowBlurRadius) ? std::clamp(shadow.shadowBlurRadius, 0.0, 1000.0) : 0) / 2;
}

// Where the shadow of ink in `ink` is drawn, before its offset: three
// standard deviations hold all the blur that shows.
CGRect shadowArea(CGRect ink, const NSShadow& shadow)
{
    // Sigma 3 widens the ink by 10 points on every side. The extra point keeps a margin even with
    // no blur.
    const double margin = 3 * shadowSigma(shadow) + 1;
    return CGRectInset(ink, -margin, -margin);
}

// The text's silhouette in the shadow's colour, blurred and offset, under
// where the text goes.
void drawShadow(cairo_t* cairo, PangoLayout* layout, CGPoint origin, double scale, const NSShadow& shadow)
{
    if (!hasUsableOffset(shadow))
        return;
    const CGSize offset = shadow.shadowOffset;
    const double sigma = shadowSigma(shadow);
    const CGRect area = shadowArea(inkRect(layout, origin, scale), shadow);
    // With no colour given, the shadow is black at one-third alpha.
    const RGBAColor color = shadow.shadowColor.value_or(UIColor::colorWithWhite(0, 1.0 / 3)).CGColor();

    cairo_save(cairo);
    // The translation moves both the clip and the silhouette by the offset.
    cairo_translate(cairo, offset.width, offset.height);
    cairo_rectangle(cairo, area.origin.x, area.origin.y, area.size.width, area.size.height);
    cairo_clip(cairo);
    // The silhouette is drawn opaque black into a group, so it can be blurred and then used only
    // as a mask for the shadow colour.
    cairo_push_group_with_content(cairo, CAIRO_CONTENT_COLOR_ALPHA);
    cairo_set_source_rgba(cairo, 0, 0, 0, 1);
    showLayout(cairo, layout, origin, scale);
    cairo_pattern_t* silhouette = cairo_pop_group(cairo);
    cairo_surface_t* surface = nullptr;
    // The blur runs only on an ARGB32 image surface, and any other group surface gives a sharp
    // shadow. Sigma is in user units, so it is converted to device pixels by the length of one x
    // unit under the current transform; on a context scaled by 2 it doubles.
    if (sigma > 0 && cairo_pattern_get_surface(silhouette, &surface) == CAIRO_STATUS_SUCCESS
        && cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE && cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32) {
        double dx = 1, dy = 0;
        cairo_user_to_device_distance(cairo, &dx, &dy);
        blurImage(surface, sigma * std::hypot(dx, dy));
    }
    cairo_set_source_rgba(cairo, color.red, color.green, color.blue, color.alpha);
    cairo_mask(cairo, silhouette);
    cairo_pattern_destroy(silhouette);
    cairo_restore(cairo);
}

} // namespace

std::shared_ptr<NSAttributedString> NSAttributedString::create(std::string string, NSStringAttributes attributes)
{
    return std::shared_ptr<NSAttributedString>(new NSAttributedString(std::move(string), std::move(attributes)));
}

NSAttributedString::NSAttributedString(std::string string, NSStringAttributes attributes)
    : m_string(std::move(string))
    , m_attributes(std::move(attributes))
{
}

std::shared_ptr<UIFont> NSAttributedString::font() const
{
    // With no font in the attributes, the default system size is used.
    return m_attributes.font ? m_attributes.font : UIFont::systemFontOfSize(kDefaultPointSize);
}

CGSize NSAttributedString::size() const
{
    // A zero size with no options means no wrapping and an origin at the baseline.
    return boundingRectWithSize(CGSizeMake(0, 0), NSStringDrawingOptions::None).size;
}

CGRect NSAttributedString::boundingRectWithSize(CGSize size, NSStringDrawingOptions options) const
{
    auto font = this->font();
    if (!font || m_string.empty())
        return CGRectZero;
    CGRect bounds = CGRectZero;
    UIFont::withPangoContext([&](PangoContext* context) {
        PangoLayout* layout = makeLayout(context, m_string, *font, wrapWidth(size, options));
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        bounds = pointsRect(logical, font->layoutScale());
        // Origin x is set to 0 whatever Pango reports. Origin y is 0 at the line-fragment origin,
        // or minus the baseline distance otherwise, so the rectangle starts above a baseline
        // origin.
        bounds.origin.x = 0;
        bounds.origin.y = -originDrop(layout, options, font->layoutScale());
        g_object_unref(layout);
    });
    return bounds;
}

void NSAttributedString::drawWithRect(CGRect rect, NSStringDrawingOptions options) const
{
    assertMainThread("NSAttributedString::drawWithRect");
    auto context = UIGraphicsGetCurrentContext();
    auto font = this->font();
    if (!context || !font || m_string.empty())
        return;
    cairo_t* cairo = context->cairo();
    // With no colour given, the text is drawn in black.
    const RGBAColor color = m_attributes.foregroundColor.value_or(UIColor::blackColor()).CGColor();
    const double scale = font->layoutScale();
    UIFont::withPangoContext([&](PangoContext* pango) {
        PangoLayout* layout = makeLayout(pango, m_string, *font, wrapWidth(rect.size, options));
        const CGPoint origin { rect.origin.x, rect.origin.y - originDrop(layout, options, scale) };
        // The shadow is drawn first, so the text paints over it.
        if (m_attributes.shadow)
            drawShadow(cairo, layout, origin, scale, *m_attributes.shadow);
        cairo_set_source_rgba(cairo, color.red, color.green, color.blue, color.alpha);
        showLayout(cairo, layout, origin, scale);
        g_object_unref(layout);
    });
}

CGRect NSAttributedString::inkRectWithRect(CGRect rect, NSStringDrawingOptions options) const
{
    auto font = this->font();
    if (!font || m_string.empty())
        return CGRectNull;
    const double scale = font->layoutScale();
    CGRect bounds = CGRectNull;
    UIFont::withPangoContext([&](PangoContext* pango) {
        PangoLayout* layout = makeLayout(pango, m_string, *font, wrapWidth(rect.size, options));
        const CGPoint origin { rect.origin.x, rect.origin.y - originDrop(layout, options, scale) };
        bounds = inkRect(layout, origin, scale);
        // The shadow's blurred area is added only when its offset is finite, the same check that
        // decides whether drawShadow draws anything.
        if (m_attributes.shadow && hasUsableOffset(*m_attributes.shadow)) {
            const CGSize offset = m_attributes.shadow->shadowOffset;
            bounds = CGRectUnion(bounds, CGRectOffset(shadowArea(bounds, *m_attributes.shadow), offset.width, offset.height));
        }
        g_object_unref(layout);
    });
    return bounds;
}

void NSAttributedString::drawAtPoint(CGPoint point) const
{
    // A zero-size rectangle with the line-fragment option makes the point the top-left of the
    // text, and the zero width leaves lines unwrapped.
    drawWithRect(CGRectMake(point.x, point.y, 0, 0), NSStringDrawingOptions::UsesLineFragmentOrigin);
}
