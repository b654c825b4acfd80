#pragma once

#include "framework/ColorConverter.h"
#include "framework/Converters.h"
#include "framework/DirectEvent.h"
#include "framework/NativeModule.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

class UIManager;

// The type a prop is declared with, which fixes what JavaScript may pass.
// Null and undefined are always accepted and reset the prop.
enum class PropType {
    Array, // "NSArray": an array
    String, // "NSString": a string, or a number as its decimal text
    Number, // "NSNumber": a number
    Boolean, // "BOOL": a boolean, or a number (true unless 0 or NaN)
    Color, // "UIColor": a colour ColorConverter reads
    DirectEvent, // a function, the handler of the view's event of that name
};

// "NSArray", "NSString", "NSNumber", "BOOL", "UIColor" or "DirectEvent".
const char* propTypeName(PropType type);

// What a prop setter is handed: the value from JavaScript (of the declared
// type, or null or undefined), or for an event prop the event to call.
using PropValue = std::variant<Value, DirectEvent>;

struct ViewProp {
    std::string name;
    PropType type;
    // Main thread.
    std::function<void(UIView& view, const PropValue& value)> set;
};

namespace viewprops {

template <class T>
struct Setter {
    static_assert(sizeof(T) == 0, "a prop setter takes Value::Array, std::optional<Value::Array>, std::string, "
                                  "std::optional<std::string>, double, std::optional<double>, bool, std::optional<bool>, "
                                  "std::optional<UIColor> or DirectEvent");
};

template <>
struct Setter<Value::Array> {
    static constexpr PropType type = PropType::Array;
    static Value::Array read(const PropValue& value) { return std::get<Value>(value).asArray(); }
};

// None when reset, so a view can tell a reset from an empty array.
template <>
struct Setter<std::optional<Value::Array>> {
    static constexpr PropType type = PropType::Array;
    static std::optional<Value::Array> read(const PropValue& value)
    {
        const auto& v = std::get<Value>(value);
        if (!v.isArray())
            return std::nullopt;
        return v.asArray();
    }
};

template <>
struct Setter<std::string> {
    static constexpr PropType type = PropType::String;
    static std::string read(const PropValue& value) { return Converters::string(std::get<Value>(value)).value_or(std::string()); }
};

template <>
struct Setter<std::optional<std::string>> {
    static constexpr PropType type = PropType::String;
    static std::optional<std::string> read(const PropValue& value) { return Converters::string(std::get<Value>(value)); }
};

template <>
struct Setter<double> {
    static constexpr PropType type = PropType::Number;
    static double read(const PropValue& value) { return std::get<Value>(value).asNumber(); }
};

template <>
struct Setter<std::optional<double>> {
    static constexpr PropType type = PropType::Number;
    static std::optional<double> read(const PropValue& value)
    {
        const auto& v = std::get<Value>(value);
        if (!v.isNumber())
            return std::nullopt;
        return v.asNumber();
    }
};

template <>
struct Setter<bool> {
    static constexpr PropType type = PropType::Boolean;
    static bool read(const PropValue& value) { return Converters::boolean(std::get<Value>(value)).value_or(false); }
};

// None when reset, so a view can tell a reset (to a default of its own) from false.
template <>
struct Setter<std::optional<bool>> {
    static constexpr PropType type = PropType::Boolean;
    static std::optional<bool> read(const PropValue& value) { return Converters::boolean(std::get<Value>(value)); }
};

template <>
struct Setter<std::optional<UIColor>> {
    static constexpr PropType type = PropType::Color;
    static std::optional<UIColor> read(const PropValue& value) { return ColorConverter::color(std::get<Value>(value)); }
};

template <>
struct Setter<DirectEvent> {
    static constexpr PropType type = PropType::DirectEvent;
    static DirectEvent read(const PropValue& value) { return std::get<DirectEvent>(value); }
};

template <class T>
using SetterOf = Setter<std::remove_cvref_t<T>>;

} // namespace viewprops

// The registration of a native view type. Its JavaScript component name is
// its module name less a trailing "Manager" ("TrackableViewManager" gives
// "TrackableView").
//
// A manager makes the views (view(), on the main thread) and declares their
// props in its constructor, each with the view's setter; the prop type
// follows from the setter's parameter:
//
//     exportViewProp("immediate", &TrackableView::setImmediate);     // bool: "BOOL"
//     exportViewProp("onStarted", &TrackableView::setOnStarted);     // DirectEvent
//
// A setter may also be a function of the view, for a prop that maps onto
// something other than one setter:
//
//     exportViewProp("opacity", &setOpacity);  // void setOpacity(UIView&, std::optional<double>)
//
// Null or undefined from JavaScript resets a prop: none for optionals, false,
// 0, an empty string or array, an empty event. A view that must tell a reset
// from an empty array or from false (to apply a default of its own) takes
// std::optional<Value::Array> or std::optional<bool>. Every view type has the props
// "nativeID", "backgroundColor", "opacity" (1 when reset), "borderRadius",
// "borderWidth" and "borderColor". Exported methods that address a view by `reactTag` run on the
// manager's method queue, by default the bridge's UI-manager queue.
class ViewManager : public NativeModule {
public:
    ViewManager();

    std::string componentName() const;
    static std::string componentNameForModuleName(const std::string& moduleName);

    // Main thread. By default a ComponentView with a zero frame.
    virtual std::shared_ptr<UIView> view();
    // The bridge's UI-manager queue, handed over by the module registry.
    std::shared_ptr<DispatchQueue> methodQueue() override;
    // Main thread: the mounted view with the tag, through the UI manager the
    // module registry handed over; null when it or the view is gone.
    std::shared_ptr<UIView> viewForReactTag(int reactTag) const;

    // In declaration order; fixed once the manager is made.
    const std::vector<ViewProp>& viewProps() const { return m_viewProps; }
    // Null when the component has no such prop.
    const ViewProp* viewProp(const std::string& name) const;

protected:
    template <class View, class T>
    void exportViewProp(std::string name, void (View::*setter)(T))
    {
        static_assert(std::is_base_of_v<UIView, View>, "props are set on views");
        auto set = [setter, name](UIView& view, const PropValue& value) {
            auto* target = dynamic_cast<View*>(&view);
            if (!target)
                failViewType(name);
            (target->*setter)(viewprops::SetterOf<T>::read(value));
        };
        addViewProp(ViewProp { std::move(name), viewprops::SetterOf<T>::type, std::move(set) });
    }

    template <class T>
    void exportViewProp(std::string name, void (*setter)(UIView& view, T value))
    {
        auto set = [setter](UIView& view, const PropValue& value) { setter(view, viewprops::SetterOf<T>::read(value)); };
        addViewProp(ViewProp { std::move(name), viewprops::SetterOf<T>::type, std::move(set) });
    }

private:
    friend class ModuleRegistry;

    void addViewProp(ViewProp prop);
    [[noreturn]] static void failViewType(const std::string& propName);

    std::vector<ViewProp> m_viewProps;
    // The bridge owns the UI manager.
    std::weak_ptr<UIManager> m_uiManager;
    std::shared_ptr<DispatchQueue> m_uiManagerQueue;
};
