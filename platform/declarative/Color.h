#pragma once

#include "platform/uikit/UIColor.h"

// A declarative view's colour, handled by value. Two colours are equal when
// their components are.
class Color {
public:
    explicit Color(const UIColor& color)
        : m_color(color)
    {
    }

    // Back to a platform colour, e.g. for a layer: uiColor().CGColor().
    const UIColor& uiColor() const { return m_color; }

    bool operator==(const Color&) const = default;

private:
    UIColor m_color;
};
