#pragma once

// A cubic Bézier from (0, 0) to (1, 1) through two control points, mapping
// an animation's progress (x) to the fraction of the change shown (y).
// Control points that are not finite give the linear curve; their x is kept
// within 0...1 so that the curve is a function of x.
class CAMediaTimingFunction {
public:
    enum class Name { Linear, EaseIn, EaseOut, EaseInEaseOut, Default };

    static CAMediaTimingFunction named(Name name);
    CAMediaTimingFunction(double c1x, double c1y, double c2x, double c2y);

    // Progress outside 0...1 is clamped.
    double evaluate(double x) const;

private:
    double m_c1x, m_c1y, m_c2x, m_c2y;
};
