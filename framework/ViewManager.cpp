/*
 * Implements the base view manager: its constructor declares the six props every view type shares,
 * each through a setter that maps a reset onto the view's default. addViewProp refuses duplicate
 * names, so viewProp's first-match scan is unambiguous. The manager also derives the component
 * name from the module name, makes plain ComponentViews and reaches mounted views through a UI
 * manager it holds only weakly.
 */
#include "framework/ViewManager.h"

#include "framework/ComponentView.h"
#include "framework/ModuleRegistry.h"
#include "framework/UIManager.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Fatal.h"

namespace {

constexpr std::string_view kManagerSuffix = "Manager";

// A reset (no value) restores full opacity; the border helpers below reset radius and width to 0
// and clear the colour.
void setOpacity(UIView& view, std::optional<double> opacity)
{
    view.setAlpha(opacity.value_or(1));
}

void setBorderRadius(UIView& view, std::optional<double> radius)
{
    view.layer()->setCornerRadius(radius.value_or(0));
}

void setBorderWidth(UIView& view, std::optional<double> width)
{
    view.layer()->setBorderWidth(width.value_or(0));
}

void setBorderColor(UIView& view, std::optional<UIColor> color)
{
    view.layer()->setBorderColor(color ? std::optional(color->CGColor()) : std::nullopt);
}

} // namespace

// The plain "View" component.
VORN_EXPORT_VIEW_MANAGER(ViewManager);

const char* propTypeName(PropType type)
{
    switch (type) {
    case PropType::Array:
        return "NSArray";
    case PropType::String:
        return "NSString";
    case PropType::Number:
        return "NSNumber";
    case PropType::Boolean:
        return "BOOL";
    case PropType::Color:
        return "UIColor";
    case PropType::DirectEvent:
        return "DirectEvent";
    }
    // Reached only for a value outside the enumerators, such as one produced by a cast.
    return "";
}

ViewManager::ViewManager()
{
    exportViewProp("nativeID", &UIView::setNativeID);
    exportViewProp("backgroundColor", &UIView::setBackgroundColor);
    exportViewProp("opacity", &setOpacity);
    exportViewProp("borderRadius", &setBorderRadius);
    exportViewProp("borderWidth", &setBorderWidth);
    exportViewProp("borderColor", &setBorderColor);
}

std::string ViewManager::componentName() const
{
    return componentNameForModuleName(jsName());
}

std::string ViewManager::componentNameForModuleName(const std::string& moduleName)
{
    // The strict length test keeps a module named exactly "Manager" as it is instead of yielding
    // an empty component name.
    if (moduleName.size() > kManagerSuffix.size() && moduleName.ends_with(kManagerSuffix))
        return moduleName.substr(0, moduleName.size() - kManagerSuffix.size());
    return moduleName;
}

std::shared_ptr<UIView> ViewManager::view()
{
    return ComponentView::create(CGRectZero);
}

std::shared_ptr<DispatchQueue> ViewManager::methodQueue()
{
    return m_uiManagerQueue;
}

std::shared_ptr<UIView> ViewManager::viewForReactTag(int reactTag) const
{
    assertMainThread("ViewManager::viewForReactTag");
    // Only a weak reference is held, so once the UI manager is gone this returns null instead of
    // calling into it.
    auto uiManager = m_uiManager.lock();
    return uiManager ? uiManager->viewForReactTag(reactTag) : nullptr;
}

const ViewProp* ViewManager::viewProp(const std::string& name) const
{
    for (const auto& prop : m_viewProps) {
        if (prop.name == name)
            return &prop;
    }
    return nullptr;
}

void ViewManager::addViewProp(ViewProp prop)
{
    // Names must be unique so that viewProp's linear, first-match lookup finds the one declared
    // prop; a second declaration is fatal while the manager is being constructed.
    if (viewProp(prop.name))
        fatal("the prop \"" + prop.name + "\" is declared twice");
    m_viewProps.push_back(std::move(prop));
}

void ViewManager::failViewType(const std::string& propName)
{
    // Called from an exportViewProp setter when the dynamic_cast to the setter's class fails,
    // before the member pointer would be called through null.
    fatal("the prop \"" + propName + "\" is set on a view of another class than its setter's");
}
