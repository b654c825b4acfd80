/*
 * Edge insets, which default to zero on every side, and a helper that shrinks a rectangle by them.
 */
#pragma once

#include "platform/graphics/Geometry.h"

// Distances in from each edge of a rectangle.
struct UIEdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;

    bool operator==(const UIEdgeInsets&) const = default;
};

inline constexpr UIEdgeInsets UIEdgeInsetsZero {};

inline CGRect UIEdgeInsetsInsetRect(CGRect rect, UIEdgeInsets insets)
{
    // Moves the origin in by left and top and takes both opposite insets off the size: {0, 0, 100,
    // 50} with all insets 10 gives {10, 10, 80, 30}.
    return CGRectMake(rect.origin.x + insets.left, rect.origin.y + insets.top, rect.size.width - insets.left - insets.right,
        rect.size.height - insets.top - insets.bottom);
}
