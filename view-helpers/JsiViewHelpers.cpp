/*
 * Registers a native module whose blocking install call, run on the bridge's JavaScript queue,
 * puts an object named __viewHelpers on the global object with three host functions. Each function
 * reads and checks its arguments on the JavaScript thread and reaches views through a shared
 * InstalledBridge, which holds only a weak reference to the last installed bridge behind a mutex.
 * Measuring a view waits for the main queue to answer; scrolling is queued there and the call
 * returns at once; text measurement stays on the JavaScript thread. When an argument read fails,
 * the function returns an empty value and the read's error stays pending.
 */
#include "view-helpers/JsiViewHelpers.h"

#include "framework/Bridge.h"
#include "framework/JavaScriptRuntime.h"
#include "framework/ModuleRegistry.h"
#include "framework/ScrollComponentView.h"
#include "framework/UIManager.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Dispatch.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "view-helpers/JsiConversions.h"
#include "view-helpers/Scroller.h"
#include "view-helpers/TextSizer.h"

#include <JavaScriptCore/JavaScript.h>

#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <variant>

VORN_EXPORT_MODULE(JsiViewHelpers);

// The bridge of the module's last install. Written by install on the
// JavaScript thread, read on the main queue.
class JsiViewHelpers::InstalledBridge {
public:
    void set(const std::shared_ptr<Bridge>& bridge)
    {
        std::lock_guard lock(m_mutex);
        m_bridge = bridge;
    }

    std::shared_ptr<UIManager> uiManager() const
    {
        std::lock_guard lock(m_mutex);
        auto bridge = m_bridge.lock();
        // Returns null once the bridge is gone, so helpers that outlive it find no views.
        return bridge ? bridge->uiManager() : nullptr;
    }

private:
    mutable std::mutex m_mutex;
    // Weak, so holding it does not keep the bridge alive.
    std::weak_ptr<Bridge> m_bridge;
};

namespace {

using InstalledBridge = JsiViewHelpers::InstalledBridge;

std::string optionName(const char* key, const char* function)
{
    // For example, ("offset", "scrollToChild") gives: the option "offset" of scrollToChild.
    return std::string("the option \"") + key + "\" of " + function;
}

// Tags are whole numbers; any other number names no view.
std::optional<int> reactTagFrom(double number)
{
    // The range test is negated so that NaN, for which every comparison is false, is refused along
    // with values outside int such as 3e9; trunc then refuses fractions such as 2.5, while 2.0
    // gives 2.
    if (!(number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()) || std::trunc(number) != number)
        return std::nullopt;
    return static_cast<int>(number);
}

bool hasProperty(JavaScriptRuntime& runtime, const JSValue& object, const char* name)
{
    // The key string is created for this lookup and released right after it, whatever the answer.
    JSStringRef key = JSStringCreateWithUTF8CString(name);
    const bool has = JSObjectHasProperty(runtime.context(), object.object(), key);
    JSStringRelease(key);
    return has;
}

// The option when the object has the key (a TypeError when it is not a
// Boolean), else the fallback.
std::optional<bool> readBoolOption(JavaScriptRuntime& runtime, const JSValue& options, const char* key, const char* function, bool fallback)
{
    // A key that is present but holds undefined still counts as present, so it goes to readBool
    // and its type check instead of taking the fallback.
    if (!hasProperty(runtime, options, key))
        return fallback;
    return runtime.readBool(runtime.getProperty(options, key), optionName(key, function));
}

// Present: the string, or nullopt with a TypeError pending. Absent: none.
bool readStringOption(JavaScriptRuntime& runtime, const JSValue& options, const char* key, const char* function, std::optional<std::string>& out)
{
    if (!hasProperty(runtime, options, key))
        return true;
    // out is assigned even when the read fails, and then holds nullopt.
    out = runtime.readString(runtime.getProperty(options, key), optionName(key, function));
    return out.has_value();
}

CGRect measureViewRect(const InstalledBridge& installed, double tagNumber)
{
    auto uiManager = installed.uiManager();
    auto tag = reactTagFrom(tagNumber);
    // A missing bridge, a tag that is not a whole int, or an unknown tag each give the zero
    // rectangle.
    auto view = uiManager && tag ? uiManager->viewForReactTag(*tag) : nullptr;
    if (!view)
        return CGRectZero;
    auto reference = view;
    // Climbs to the nearest root view, stops at the view itself when it is a root, and stops at
    // the topmost ancestor when no root is met. A direct child of a root placed at (10, 20)
    // measures with origin (10, 20).
    while (auto superview = reference->superview()) {
        if (uiManager->isRootView(*reference))
            break;
        reference = superview;
    }
    return view->convertRect(view->bounds(), reference);
}

// Waits for the main queue to measure. Should the main queue drop the block
// unrun (at teardown), the answer is the zero rectangle, so the JavaScript
// thread is never left waiting.
CGRect measureOnMainQueue(const std::shared_ptr<InstalledBridge>& installed, double tagNumber)
{
    CGRect rect = CGRectZero;
    // Views and the UIManager are read on the main queue, while the JavaScript thread waits here
    // for the result.
    DispatchQueue::main()->sync([&] { rect = measureViewRect(*installed, tagNumber); });
    return rect;
}

JSValue measureView(JavaScriptRuntime& runtime, const std::shared_ptr<InstalledBridge>& installed, std::span<const JSValue> arguments)
{
    auto tag = runtime.readNumber(argumentAt(arguments, 0), "the reactTag of measureView");
    if (!tag)
        return {};
    const CGRect rect = measureOnMainQueue(installed, *tag);
    // CGRectIsEmpty also holds for a view with zero width or height, so such a view and a missing
    // one both give undefined.
    if (CGRectIsEmpty(rect))
        return runtime.undefined();
    // Properties are set in the order width, height, x, y, which is the order JavaScript
    // enumerates them in.
    JSValue result = runtime.createObject();
    runtime.setProperty(result, "width", runtime.number(rect.size.width));
    runtime.setProperty(result, "height", runtime.number(rect.size.height));
    runtime.setProperty(result, "x", runtime.number(rect.origin.x));
    runtime.setProperty(result, "y", runtime.number(rect.origin.y));
    return result;
}

JSValue throwRangeError(JavaScriptRuntime& runtime, const std::string& message)
{
    // Calls RangeError as a plain function, which builds the error just as new would; if that call
    // fails, for example because the global no longer holds a function, runtime.throwError is used
    // with the same message.
    auto error = runtime.call(runtime.getGlobalProperty("RangeError"), { runtime.string(message) });
    return error.ok() ? runtime.throwValue(error.value) : runtime.throwError(message);
}

JSValue measureText(JavaScriptRuntime& runtime, const std::shared_ptr<InstalledBridge>&, std::span<const JSValue> arguments)
{
    constexpr const char* kFunction = "measureText";
    auto options = runtime.readObject(argumentAt(arguments, 0), "the options of measureText");
    if (!options)
        return {};
    auto text = runtime.readString(runtime.getProperty(*options, "text"), optionName("text", kFunction));
    if (!text)
        return {};
    auto fontSize = runtime.readNumber(runtime.getProperty(*options, "fontSize"), optionName("fontSize", kFunction));
    if (!fontSize)
        return {};
    auto maxWidth = runtime.readNumber(runtime.getProperty(*options, "maxWidth"), optionName("maxWidth", kFunction));
    if (!maxWidth)
        return {};
    // readBoolOption returns nullopt only when a read fails, so these checks test for an error,
    // not for false; by default font scaling is on and precise width is off.
    auto allowFontScaling = readBoolOption(runtime, *options, "allowFontScaling", kFunction, true);
    if (!allowFontScaling)
        return {};
    auto usePreciseWidth = readBoolOption(runtime, *options, "usePreciseWidth", kFunction, false);
    if (!usePreciseWidth)
        return {};
    std::optional<std::string> fontFamily;
    std::optional<std::string> weight;
    // fontFamily is read before weight; if it fails, weight is never read and the first error
    // stays pending.
    if (!readStringOption(runtime, *options, "fontFamily", kFunction, fontFamily) || !readStringOption(runtime, *options, "weight", kFunction, weight))
        return {};

    // The two Booleans become the sizer's enums here; when fontFamily or weight is absent it is
    // passed as nullopt.
    auto measured = TextSizer().measure(text, maxWidth, *fontSize, *usePreciseWidth ? PreciseWidth::Reported : PreciseWidth::Omitted,
        *allowFontScaling ? FontScaling::Allowed : FontScaling::Ignored, fontFamily, weight);
    // A refusal from the sizer is thrown as a RangeError carrying its message; any other result
    // that is not a dictionary gives an empty object.
    if (auto* refusal = std::get_if<TextSizer::Refusal>(&measured))
        return throwRangeError(runtime, refusal->message);
    auto* size = std::get_if<Value::Dictionary>(&measured);
    return jsObjectFromDictionary(runtime, size ? *size : Value::Dictionary {});
}

struct ByReactTag {
    // Kept as a double until the main queue checks it with reactTagFrom, so a fractional
    // scrollViewId simply finds no container.
    double tag;
};
struct ByNativeID {
    std::string nativeID;
};
using ContainerLookup = std::variant<ByReactTag, ByNativeID>;

std::shared_ptr<UIView> findContainer(const InstalledBridge& installed, const ContainerLookup& lookup)
{
    if (auto* byTag = std::get_if<ByReactTag>(&lookup)) {
        auto uiManager = installed.uiManager();
        auto tag = reactTagFrom(byTag->tag);
        return uiManager && tag ? uiManager->viewForReactTag(*tag) : nullptr;
    }
    // A lookup by nativeID starts at the view of the key window's root view controller; views
    // outside that tree are not searched.
    auto window = UIApplication::sharedApplication()->keyWindow();
    auto controller = window ? window->rootViewController() : nullptr;
    return Scroller::findInParent(controller ? controller->view() : nullptr, std::get<ByNativeID>(lookup).nativeID);
}

// Only the framework's scroll-view component has a scroll view to move; any
// other container is passed over silently.
std::shared_ptr<UIScrollView> innerScrollView(const std::shared_ptr<UIView>& container)
{
    auto component = std::dynamic_pointer_cast<ScrollComponentView>(container);
    return component ? component->scrollView() : nullptr;
}

void scrollOnMainQueue(const InstalledBridge& installed, const ContainerLookup& lookup, const std::string& childNativeID, double offset, ScrollToEnd scrollToEnd)
{
    auto container = findContainer(installed, lookup);
    auto scrollView = container ? innerScrollView(container) : nullptr;
    if (!scrollView)
        return;
    // The child is searched for across the whole container, not only inside the scroll view, and
    // Scroller does the animated scroll.
    auto child = Scroller::findInParent(container, childNativeID);
    Scroller::scrollToView(scrollView, child, offset, scrollToEnd, ScrollAnimation::Animated);
}

JSValue scrollToChild(JavaScriptRuntime& runtime, const std::shared_ptr<InstalledBridge>& installed, std::span<const JSValue> arguments)
{
    constexpr const char* kFunction = "scrollToChild";
    auto options = runtime.readObject(argumentAt(arguments, 0), "the options of scrollToChild");
    if (!options)
        return {};
    auto childNativeID = runtime.readString(runtime.getProperty(*options, "childNativeID"), optionName("childNativeID", kFunction));
    if (!childNativeID)
        return {};
    auto offset = runtime.readNumber(runtime.getProperty(*options, "offset"), optionName("offset", kFunction));
    if (!offset)
        return {};
    // Unlike the Booleans of measureText, scrollToEnd is read with readBool directly and has no
    // default.
    auto scrollToEnd = runtime.readBool(runtime.getProperty(*options, "scrollToEnd"), optionName("scrollToEnd", kFunction));
    if (!scrollToEnd)
        return {};

    ContainerLookup lookup;
    JSValue scrollViewId = runtime.getProperty(*options, "scrollViewId");
    // scrollNativeID is read only when scrollViewId is null or undefined, so a tag wins and any
    // nativeID given alongside it is ignored.
    JSValue scrollNativeID = scrollViewId.isNullish() ? runtime.getProperty(*options, "scrollNativeID") : JSValue();
    // Either property read can throw, for example from a getter, so the pending exception is
    // checked before either value is used.
    if (runtime.hasPendingException())
        return {};
    if (!scrollViewId.isNullish()) {
        auto tag = runtime.readNumber(scrollViewId, optionName("scrollViewId", kFunction));
        if (!tag)
            return {};
        lookup = ByReactTag { *tag };
    } else if (!scrollNativeID.isNullish()) {
        auto nativeID = runtime.readString(scrollNativeID, optionName("scrollNativeID", kFunction));
        if (!nativeID)
            return {};
        lookup = ByNativeID { std::move(*nativeID) };
    } else {
        // With neither key given, nothing is scheduled and the call returns undefined, just as a
        // successful one does.
        return runtime.undefined();
    }

    // Each value is copied or moved into the block, the InstalledBridge by shared pointer, so the
    // main queue touches nothing of the JavaScript runtime; the call returns before the scroll
    // happens.
    DispatchQueue::main()->async([installed, lookup = std::move(lookup), childNativeID = std::move(*childNativeID), offset = *offset,
                                     scrollToEnd = *scrollToEnd ? ScrollToEnd::Yes : ScrollToEnd::No] {
        scrollOnMainQueue(*installed, lookup, childNativeID, offset, scrollToEnd);
    });
    return runtime.undefined();
}

using Helper = JSValue (*)(JavaScriptRuntime&, const std::shared_ptr<InstalledBridge>&, std::span<const JSValue>);

JSValue hostFunction(JavaScriptRuntime& runtime, const std::shared_ptr<InstalledBridge>& installed, const char* name, Helper helper)
{
    // Each function declares a length of 1, ignores its this value and keeps its own shared
    // pointer to the InstalledBridge, so the InstalledBridge lives as long as any of them.
    return runtime.createFunction(name, 1, [installed, helper](JavaScriptRuntime& runtime, const JSValue&, std::span<const JSValue> arguments) {
        return helper(runtime, installed, arguments);
    });
}

} // namespace

JsiViewHelpers::JsiViewHelpers()
    : m_installed(std::make_shared<InstalledBridge>())
{
    // install is exported as blocking and synchronous, so JavaScript gets its Boolean back within
    // the same call.
    exportBlockingSynchronousMethod("install", &JsiViewHelpers::install);
}

bool JsiViewHelpers::install()
{
    Console::writeLine("Installing JsiViewHelpers polyfill Bindings...");
    auto bridge = this->bridge();
    // Recorded before the checks below, so even a refused install points the helpers at this
    // bridge.
    m_installed->set(bridge);
    // Another bridge's runtime is not ours to touch from this thread.
    if (!bridge || !bridge->javaScriptQueue()->isCurrent())
        return false;
    JavaScriptRuntime* runtime = bridge->runtime();
    if (!runtime)
        return false;
    // A new object on each install, so a repeated install replaces __viewHelpers with new
    // functions instead of adding to the old object.
    JSValue helpers = runtime->createObject();
    runtime->setProperty(helpers, "measureView", hostFunction(*runtime, m_installed, "measureView", measureView));
    runtime->setProperty(helpers, "measureText", hostFunction(*runtime, m_installed, "measureText", measureText));
    runtime->setProperty(helpers, "scrollToChild", hostFunction(*runtime, m_installed, "scrollToChild", scrollToChild));
    runtime->setGlobalProperty("__viewHelpers", helpers);
    return true;
}
