#pragma once

#include "platform/uikit/UIView.h"

#include <memory>
#include <optional>

// Raw values as the platform numbers them.
enum class UIBlurEffectStyle : long {
    ExtraLight = 0,
    Light = 1,
    Dark = 2,
    Regular = 4,
    Prominent = 5,
    SystemUltraThinMaterial = 6,
    SystemThinMaterial = 7,
    SystemMaterial = 8,
    SystemThickMaterial = 9,
    SystemChromeMaterial = 10,
    SystemUltraThinMaterialLight = 11,
    SystemThinMaterialLight = 12,
    SystemMaterialLight = 13,
    SystemThickMaterialLight = 14,
    SystemChromeMaterialLight = 15,
    SystemUltraThinMaterialDark = 16,
    SystemThinMaterialDark = 17,
    SystemMaterialDark = 18,
    SystemThickMaterialDark = 19,
    SystemChromeMaterialDark = 20,
};

class UIBlurEffect {
public:
    static UIBlurEffect effectWithStyle(UIBlurEffectStyle style) { return UIBlurEffect(style); }
    UIBlurEffectStyle style() const { return m_style; }
    bool operator==(const UIBlurEffect&) const = default;

private:
    explicit UIBlurEffect(UIBlurEffectStyle style)
        : m_style(style)
    {
    }
    UIBlurEffectStyle m_style;
};

// A view that shows a blur of what lies behind it. Headless, it stands for
// the blur with a translucent fill of its style's family: light styles a
// pale one, dark styles a dark one, and the adaptive styles (regular,
// prominent and the plain materials) that of the screen's appearance. With
// no effect it draws nothing. Main thread only.
class UIVisualEffectView : public UIView {
public:
    static constexpr double kTintAlpha = 0.75;

    static std::shared_ptr<UIVisualEffectView> create(std::optional<UIBlurEffect> effect = std::nullopt);

    std::string className() const override { return "UIVisualEffectView"; }

    const std::optional<UIBlurEffect>& effect() const { return m_effect; }
    void setEffect(std::optional<UIBlurEffect> effect);

    // The fill that stands for a style's blur.
    static UIColor tintForStyle(UIBlurEffectStyle style);

private:
    explicit UIVisualEffectView(std::optional<UIBlurEffect> effect);

    std::optional<UIBlurEffect> m_effect;
};
