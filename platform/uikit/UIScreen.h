#pragma once

#include "platform/graphics/Geometry.h"

#include <memory>

enum class UIUserInterfaceStyle { Unspecified, Light, Dark };

struct UITraitCollection {
    UIUserInterfaceStyle userInterfaceStyle = UIUserInterfaceStyle::Unspecified;
};

// The virtual device screen. Everything is read from the settings on each
// call, so a test that changes the settings sees the change at once.
class UIScreen {
public:
    static std::shared_ptr<UIScreen> mainScreen();

    // In points, at the origin.
    CGRect bounds() const;
    double scale() const;
    UITraitCollection traitCollection() const;
};
