#pragma once

#include <utility>

class UIView;

// The modifiers a view value can carry. A modifier given twice keeps the
// last value.
struct ViewModifiers {
    double blurRadius = 0;
    bool accessibilityHidden = false;
    bool clipped = false;

    // Onto the view that wraps the modified content.
    void applyTo(UIView& wrapper) const;
};

// A view value with modifiers: the host shows the content inside a wrapper
// view that fills its place, and the modifiers act on that wrapper.
//
//   ModifiedContent(Dial {}).blur(8).accessibilityHidden(true).clipped()
template <class Content>
struct ModifiedContent {
    explicit ModifiedContent(Content content)
        : content(std::move(content))
    {
    }

    // Gaussian blur of the content, radius in points (not opaque: the edges fade out).
    ModifiedContent blur(double radius) &&
    {
        modifiers.blurRadius = radius;
        return std::move(*this);
    }
    ModifiedContent accessibilityHidden(bool hidden) &&
    {
        modifiers.accessibilityHidden = hidden;
        return std::move(*this);
    }
    // Clips the content to the wrapper's bounds.
    ModifiedContent clipped() &&
    {
        modifiers.clipped = true;
        return std::move(*this);
    }

    Content content;
    ViewModifiers modifiers;
};
