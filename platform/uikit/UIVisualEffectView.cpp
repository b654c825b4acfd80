/*
 * Stands for a blur with a translucent background fill chosen by the blur's style. familyOf sorts
 * every style into light, dark or adaptive, and tintForStyle turns that family into one of two
 * near-neutral colours at kTintAlpha. Adaptive styles are resolved against the main screen's
 * appearance at the moment tintForStyle is called. setEffect stores the effect and applies its
 * fill, and the constructor goes through it too.
 */
#include "platform/uikit/UIVisualEffectView.h"

#include "platform/foundation/Dispatch.h"
#include "platform/uikit/UIScreen.h"

namespace {

enum class Family { Light, Dark, Adaptive };

Family familyOf(UIBlurEffectStyle style)
{
    switch (style) {
    case UIBlurEffectStyle::Dark:
    case UIBlurEffectStyle::SystemUltraThinMaterialDark:
    case UIBlurEffectStyle::SystemThinMaterialDark:
    case UIBlurEffectStyle::SystemMaterialDark:
    case UIBlurEffectStyle::SystemThickMaterialDark:
    case UIBlurEffectStyle::SystemChromeMaterialDark:
        return Family::Dark;
    case UIBlurEffectStyle::Regular:
    case UIBlurEffectStyle::Prominent:
    case UIBlurEffectStyle::SystemUltraThinMaterial:
    case UIBlurEffectStyle::SystemThinMaterial:
    case UIBlurEffectStyle::SystemMaterial:
    case UIBlurEffectStyle::SystemThickMaterial:
    case UIBlurEffectStyle::SystemChromeMaterial:
        return Family::Adaptive;
    case UIBlurEffectStyle::ExtraLight:
    case UIBlurEffectStyle::Light:
    case UIBlurEffectStyle::SystemUltraThinMaterialLight:
    case UIBlurEffectStyle::SystemThinMaterialLight:
    case UIBlurEffectStyle::SystemMaterialLight:
    case UIBlurEffectStyle::SystemThickMaterialLight:
    case UIBlurEffectStyle::SystemChromeMaterialLight:
        break;
    }
    // ExtraLight, Light and the light materials break out to this shared return, and so does any
    // raw value cast into the enum that matches no enumerator.
    return Family::Light;
}

} // namespace

std::shared_ptr<UIVisualEffectView> UIVisualEffectView::create(std::optional<UIBlurEffect> effect)
{
    assertMainThread("UIVisualEffectView::create");
    return adopt(new UIVisualEffectView(effect));
}

UIVisualEffectView::UIVisualEffectView(std::optional<UIBlurEffect> effect)
    : UIView(CGRectZero)
{
    // Going through setEffect means a view created with an effect has its fill from the start,
    // with no separate path to keep in step.
    setEffect(effect);
}

void UIVisualEffectView::setEffect(std::optional<UIBlurEffect> effect)
{
    assertMainThread("UIVisualEffectView::setEffect");
    m_effect = effect;
    // An empty effect clears the background rather than choosing a fill, so the view draws
    // nothing.
    setBackgroundColor(effect ? std::optional(tintForStyle(effect->style())) : std::nullopt);
}

UIColor UIVisualEffectView::tintForStyle(UIBlurEffectStyle style)
{
    auto family = familyOf(style);
    // For example, SystemMaterial on a screen in dark appearance takes the dark fill, and on a
    // light screen the pale one.
    if (family == Family::Adaptive)
        family = UIScreen::mainScreen()->traitCollection().userInterfaceStyle == UIUserInterfaceStyle::Dark ? Family::Dark : Family::Light;
    return family == Family::Dark ? UIColor::colorWithRed(0.11, 0.11, 0.12, kTintAlpha) : UIColor::colorWithRed(0.97, 0.97, 0.98, kTintAlpha);
}
