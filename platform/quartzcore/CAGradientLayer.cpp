/*
 * Implements the gradient layer: presentation copies, colour stop offsets, and drawing the
 * gradient with cairo. presentationLayer() builds a fresh layer and presentInto() fills it, taking
 * the base layer's values first and then the animated start and end points. drawGradient() maps
 * the unit start and end points into the bounds. It then builds a linear or radial cairo pattern,
 * adds one stop per finite colour at the offsets from stopOffsets(), and fills the bounds
 * rectangle with it.
 */
#include "platform/quartzcore/CAGradientLayer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

std::shared_ptr<CAGradientLayer> CAGradientLayer::create()
{
    return std::shared_ptr<CAGradientLayer>(new CAGradientLayer);
}

AnimatedValues CAGradientLayer::modelValues() const
{
    auto values = CALayer::modelValues();
    values.startPoint = m_startPoint;
    values.endPoint = m_endPoint;
    return values;
}

std::shared_ptr<CALayer> CAGradientLayer::presentationLayer() const
{
    auto copy = create();
    presentInto(*copy);
    return copy;
}

void CAGradientLayer::presentInto(CAGradientLayer& copy) const
{
    CALayer::presentInto(copy);
    const auto& presented = presentedValues();
    copy.m_type = m_type;
    copy.m_colors = m_colors;
    copy.m_locations = m_locations;
    // The last frame's animated points win only for key paths it set; type, colours and locations
    // are never animated and are copied as the model holds them.
    copy.m_startPoint = presented.isSet("startPoint") ? presented.startPoint : m_startPoint;
    copy.m_endPoint = presented.isSet("endPoint") ? presented.endPoint : m_endPoint;
}

std::vector<double> CAGradientLayer::stopOffsets() const
{
    const size_t count = m_colors.size();
    if (m_locations && m_locations->size() == count
        && std::all_of(m_locations->begin(), m_locations->end(), [](double location) { return std::isfinite(location); }))
        return *m_locations;
    // Evenly spaced fallback, from 0 to 1: three colours give 0, 0.5 and 1. One colour gives a
    // single 0, and the loop never divides by count - 1 = 0. No colours give an empty list.
    std::vector<double> offsets(count, 0);
    for (size_t i = 1; i < count; ++i)
        offsets[i] = static_cast<double>(i) / static_cast<double>(count - 1);
    return offsets;
}

void CAGradientLayer::drawGradient(cairo_t* cairo, double opacity) const
{
    const CGRect bounds = CGRectStandardize(this->bounds());
    if (m_colors.empty() || CGRectIsEmpty(bounds))
        return;
    // Unit coordinates to user space: bounds at (10, 20) sized 100 by 50 with startPoint (0.5, 0)
    // give (60, 20).
    const CGPoint start { bounds.origin.x + m_startPoint.x * bounds.size.width, bounds.origin.y + m_startPoint.y * bounds.size.height };
    const CGPoint end { bounds.origin.x + m_endPoint.x * bounds.size.width, bounds.origin.y + m_endPoint.y * bounds.size.height };
    if (!(std::isfinite(start.x) && std::isfinite(start.y) && std::isfinite(end.x) && std::isfinite(end.y)))
        return;
    cairo_pattern_t* pattern = nullptr;
    cairo_matrix_t matrix;
    if (m_type == Type::Axial) {
        pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    } else {
        const double radiusX = std::abs(end.x - start.x), radiusY = std::abs(end.y - start.y);
        // A flat ellipse covers nothing, and its inverse scale would not be finite.
        if (!(radiusX > 0 && radiusY > 0))
            return;
        // A unit circle at the origin. The pattern matrix maps user space onto it, so a point
        // radiusX from start along x, or radiusY along y, lands at radius 1, where the last stop
        // lies.
        pattern = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
        cairo_matrix_init_scale(&matrix, 1 / radiusX, 1 / radiusY);
        cairo_matrix_translate(&matrix, -start.x, -start.y);
        cairo_pattern_set_matrix(pattern, &matrix);
    }
    const auto offsets = stopOffsets();
    for (size_t i = 0; i < m_colors.size(); ++i) {
        const RGBAColor& color = m_colors[i];
        // Skipping a colour keeps the others at their own offset, since offsets is indexed by the
        // colour's position.
        if (color.isFinite())
            cairo_pattern_add_color_stop_rgba(pattern, std::clamp(offsets[i], 0.0, 1.0), color.red, color.green, color.blue, color.alpha * opacity);
    }
    // Beyond the first and last stop the end colours continue instead of going transparent.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    // A pattern in an error state draws nothing, but it is still destroyed below.
    if (cairo_pattern_status(pattern) == CAIRO_STATUS_SUCCESS) {
        // Save and restore keep the source and path set here from leaking into the caller's
        // context.
        cairo_save(cairo);
        cairo_rectangle(cairo, bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height);
        cairo_set_source(cairo, pattern);
        cairo_fill(cairo);
        cairo_restore(cairo);
    }
    cairo_pattern_destroy(pattern);
}
