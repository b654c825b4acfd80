#pragma once

#include "platform/graphics/RGBAColor.h"

// A Core Image colour: red, green, blue and alpha. A colour made from a grey
// one reads as equal red, green and blue. Any thread.
class CIColor {
public:
    static CIColor colorWithCGColor(const RGBAColor& color) { return CIColor(color); }

    double red() const { return m_components.red; }
    double green() const { return m_components.green; }
    double blue() const { return m_components.blue; }
    double alpha() const { return m_components.alpha; }

private:
    explicit CIColor(const RGBAColor& components)
        : m_components(components)
    {
    }

    RGBAColor m_components;
};
