/*
 * A colour stored as four doubles in an RGBAColor. It can only be made through the static
 * factories, because the constructor is private. The accessors read single components, and CGColor
 * returns the stored struct by reference.
 */
#pragma once

#include "platform/graphics/RGBAColor.h"

#include <iosfwd>

// An immutable sRGB colour, handled by value.
class UIColor {
public:
    // Components are stored as given, with no clamping to 0 to 1.
    static UIColor colorWithRed(double red, double green, double blue, double alpha);
    static UIColor colorWithWhite(double white, double alpha);
    static UIColor colorWithCGColor(const RGBAColor& color);
    static UIColor whiteColor();
    static UIColor blackColor();
    static UIColor clearColor();

    double red() const { return m_components.red; }
    double green() const { return m_components.green; }
    double blue() const { return m_components.blue; }
    double alpha() const { return m_components.alpha; }
    const RGBAColor& CGColor() const { return m_components; }

    // Defaulted equality compares the stored RGBAColor member by member, so colours are equal only
    // when all four components match.
    bool operator==(const UIColor&) const = default;

private:
    // Explicit and private, so no RGBAColor converts to a UIColor implicitly.
    explicit UIColor(const RGBAColor& components)
        : m_components(components)
    {
    }

    RGBAColor m_components;
};

std::ostream& operator<<(std::ostream& out, const UIColor& color);
