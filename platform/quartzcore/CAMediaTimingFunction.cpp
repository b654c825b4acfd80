/*
 * Evaluates a cubic timing curve that runs from (0, 0) to (1, 1). The constructor keeps both
 * control x values within 0...1 and falls back to the linear curve when any input is not finite.
 * named() supplies fixed control points. evaluate() solves x(t) = x for the curve parameter t and
 * returns y(t).
 */
#include "platform/quartzcore/CAMediaTimingFunction.h"

#include <algorithm>
#include <cmath>

namespace {

// One coordinate of a Bézier whose end points are 0 and 1: the (1 - t)³ term drops out because the
// start is 0, and t³ carries the end at 1.
double bezier(double t, double p1, double p2)
{
    const double u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

// Derivative of bezier() in t, used as the Newton slope in evaluate().
double bezierSlope(double t, double p1, double p2)
{
    const double u = 1 - t;
    return 3 * u * u * p1 + 6 * u * t * (p2 - p1) + 3 * t * t * (1 - p2);
}

} // namespace

CAMediaTimingFunction CAMediaTimingFunction::named(Name name)
{
    switch (name) {
    case Name::Linear:
        return { 0, 0, 1, 1 };
    case Name::EaseIn:
        return { 0.42, 0, 1, 1 };
    case Name::EaseOut:
        return { 0, 0, 0.58, 1 };
    case Name::EaseInEaseOut:
        return { 0.42, 0, 0.58, 1 };
    case Name::Default:
        return { 0.25, 0.1, 0.25, 1 };
    }
    // Reached only for a value outside the enum's listed cases, which then gets the linear curve.
    return { 0, 0, 1, 1 };
}

CAMediaTimingFunction::CAMediaTimingFunction(double c1x, double c1y, double c2x, double c2y)
    : m_c1x(std::clamp(c1x, 0.0, 1.0))
    , m_c1y(c1y)
    , m_c2x(std::clamp(c2x, 0.0, 1.0))
    , m_c2y(c2y)
{
    // Runs after the clamps, so a non-finite input replaces every member; std::clamp passes a NaN
    // x through unchanged, and this check catches it.
    if (!std::isfinite(c1x) || !std::isfinite(c1y) || !std::isfinite(c2x) || !std::isfinite(c2y))
        *this = named(Name::Linear);
}

double CAMediaTimingFunction::evaluate(double x) const
{
    // Written as !(x > 0) so that NaN also gives 0.
    if (!(x > 0))
        return 0;
    if (x >= 1)
        return 1;
    // x(t) rises monotonically on 0...1: Newton's steps from x itself, with
    // bisection where the slope is too flat to trust.
    double t = x;
    for (int i = 0; i < 8; ++i) {
        const double error = bezier(t, m_c1x, m_c2x) - x;
        // The range check rejects a Newton step that overshot past either end, even when its error
        // is small.
        if (std::abs(error) < 1e-12 && t >= 0 && t <= 1)
            return bezier(t, m_c1y, m_c2y);
        const double slope = bezierSlope(t, m_c1x, m_c2x);
        // A near-flat slope, such as at t = 0 when c1x is 0, would make the step huge, so
        // bisection takes over.
        if (std::abs(slope) < 1e-6)
            break;
        t -= error / slope;
    }
    double low = 0, high = 1;
    t = x;
    // Bisection over the whole range, starting from a probe at x. Each pass narrows [low, high],
    // and 60 passes take the interval below 1e-14.
    for (int i = 0; i < 60 && high - low > 1e-14; ++i) {
        if (bezier(t, m_c1x, m_c2x) < x)
            low = t;
        else
            high = t;
        t = (low + high) / 2;
    }
    return bezier(t, m_c1y, m_c2y);
}
