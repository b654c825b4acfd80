/*
 * Validates each host.views call on the JavaScript thread against m_views, a map from tag to Entry
 * holding the manager, parent, ordered children and handlers, then queues the matching UIManager
 * call on the main queue. The reading helpers (readTag, readView, readParent, readProps) throw a
 * TypeError and return empty on bad input, and each operation reads and checks all its arguments
 * before it changes m_views or queues anything. A root view gets an Entry with no manager the
 * first time it is named as a parent, so readView keeps refusing it as a child or target. drop and
 * forget remove a whole subtree from m_views, and deliverEvent finds handlers there.
 */
#include "framework/JavaScriptViews.h"

#include "framework/ColorConverter.h"
#include "framework/JavaScriptRuntime.h"
#include "framework/ModuleRegistry.h"
#include "framework/UIManager.h"
#include "framework/ViewManager.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/QuotedValue.h"
#include "platform/foundation/WeakBind.h"

#include <climits>
#include <cmath>

struct JavaScriptViews::Props {
    UIManager::PropBatch batch;
    // An empty value removes the handler.
    std::vector<std::pair<std::string, ProtectedJSValue>> handlers;
};

namespace {

// Gives the phrase for what matches() accepts for each prop type, used in the TypeError text, so
// the two switches must stay in step.
const char* expectedValue(PropType type)
{
    switch (type) {
    case PropType::Array:
        return "an array";
    case PropType::String:
        return "a string or a number";
    case PropType::Number:
        return "a number";
    case PropType::Boolean:
        return "a boolean or a number";
    case PropType::Color:
        return "a colour";
    case PropType::DirectEvent:
        return "a function";
    }
    // Reached only for a value that is none of the enumerators.
    return "";
}

// Numbers pass for strings, booleans and colours, so 1 is a valid Boolean prop; null and undefined
// are let through by readProps before this is asked.
bool matches(PropType type, const JSValue& value)
{
    switch (type) {
    case PropType::Array:
        return value.isArray();
    case PropType::String:
        return value.isString() || value.isNumber();
    case PropType::Number:
        return value.isNumber();
    case PropType::Boolean:
        return value.isBool() || value.isNumber();
    case PropType::Color:
        return value.isString() || value.isNumber();
    case PropType::DirectEvent:
        return value.isFunction();
    }
    return false;
}

} // namespace

std::shared_ptr<JavaScriptViews> JavaScriptViews::create(std::weak_ptr<ModuleRegistry> registry, std::weak_ptr<UIManager> uiManager)
{
    return std::make_shared<JavaScriptViews>(std::move(registry), std::move(uiManager));
}

JavaScriptViews::JavaScriptViews(std::weak_ptr<ModuleRegistry> registry, std::weak_ptr<UIManager> uiManager)
    : m_registry(std::move(registry))
    , m_uiManager(std::move(uiManager))
{
}

// Each function holds only a weak pointer to this object, so once the object is gone a call
// returns an empty value; define captures runtime by reference, which is used only while install
// runs.
JSValue JavaScriptViews::install(JavaScriptRuntime& runtime)
{
    auto views = runtime.createObject();
    std::weak_ptr<JavaScriptViews> weakThis = weak_from_this();
    const auto define = [&](const char* name, unsigned parameterCount, Function function) {
        runtime.setProperty(views, name, runtime.createFunction(name, parameterCount, [weakThis, function](JavaScriptRuntime& runtime, const JSValue&, std::span<const JSValue> arguments) -> JSValue {
            auto self = weakThis.lock();
            if (!self)
                return {};
            // Calls through the pointer-to-member of type Function, so all six functions share one
            // wrapper.
            return ((*self).*function)(runtime, arguments);
        }));
    };
    define("create", 2, &JavaScriptViews::create);
    define("update", 2, &JavaScriptViews::update);
    define("insertChild", 3, &JavaScriptViews::insertChild);
    define("removeChild", 2, &JavaScriptViews::removeChild);
    define("setFrame", 5, &JavaScriptViews::setFrame);
    define("drop", 1, &JavaScriptViews::drop);
    return views;
}

std::optional<int> JavaScriptViews::readTag(JavaScriptRuntime& runtime, const JSValue& value, const std::string& what)
{
    auto number = runtime.readNumber(value, what);
    if (!number)
        return std::nullopt;
    // The negated range test also rejects NaN, since every comparison with NaN is false: 7 passes,
    // while 7.5, -1e10 and NaN throw.
    if (!(*number >= INT_MIN && *number <= INT_MAX) || *number != std::trunc(*number)) {
        runtime.throwTypeError(what + " must be a view's tag, not " + runtime.toString(value));
        return std::nullopt;
    }
    return static_cast<int>(*number);
}

JavaScriptViews::Entry* JavaScriptViews::readView(JavaScriptRuntime& runtime, const JSValue& value, const std::string& what, int& tag)
{
    auto read = readTag(runtime, value, what);
    if (!read)
        return nullptr;
    tag = *read;
    auto found = m_views.find(tag);
    // A root view's Entry has no manager, so a root is refused here just like a tag never made or
    // already dropped.
    if (found == m_views.end() || !found->second.manager) {
        runtime.throwTypeError(what + " names no view: nothing has the tag " + std::to_string(tag));
        return nullptr;
    }
    return &found->second;
}

JavaScriptViews::Entry* JavaScriptViews::readParent(JavaScriptRuntime& runtime, const JSValue& value, const std::string& what, int& tag)
{
    auto read = readTag(runtime, value, what);
    if (!read)
        return nullptr;
    tag = *read;
    if (auto found = m_views.find(tag); found != m_views.end())
        return &found->second;
    auto uiManager = m_uiManager.lock();
    if (!uiManager || !uiManager->isRootTag(tag)) {
        runtime.throwTypeError(what + " names no view: nothing has the tag " + std::to_string(tag));
        return nullptr;
    }
    // Creates an empty Entry for a root tag on first use, so its children are tracked like any
    // other view's.
    return &m_views[tag];
}

std::optional<JavaScriptViews::Props> JavaScriptViews::readProps(JavaScriptRuntime& runtime, const ViewManager& manager, const JSValue& value, const std::string& what)
{
    // Arrays and functions are JavaScript objects too, so they are excluded by name.
    if (!value.isObject() || value.isArray() || value.isFunction()) {
        runtime.throwTypeError(what + " must be an object, not " + value.typeName());
        return std::nullopt;
    }
    const auto component = manager.componentName();
    const auto names = runtime.propertyNames(value);
    // Reading names and values can run bundle code, so a pending exception is checked after each
    // runtime call and stops the loop with nothing applied.
    if (runtime.hasPendingException())
        return std::nullopt;
    Props props;
    for (const auto& name : names) {
        const auto* prop = manager.viewProp(name);
        if (!prop) {
            runtime.throwTypeError(component + " has no prop " + quotedValue(name));
            return std::nullopt;
        }
        const auto member = runtime.getProperty(value, name);
        if (runtime.hasPendingException())
            return std::nullopt;
        auto refuse = [&](const std::string& given) {
            runtime.throwTypeError("the prop " + quotedValue(name) + " of " + component + " (" + propTypeName(prop->type) + ") must be "
                + expectedValue(prop->type) + ", not " + given);
            return std::nullopt;
        };
        // Null or undefined skips the type check: for an event it removes the handler, for any
        // other prop it is converted and passed on as is.
        if (!member.isNullish() && !matches(prop->type, member))
            return refuse(member.typeName());
        if (prop->type == PropType::DirectEvent) {
            const bool set = member.isFunction();
            props.handlers.emplace_back(name, set ? runtime.protect(member) : ProtectedJSValue());
            // The UI side only learns whether a handler exists, true or null; the function itself
            // stays on this side in Entry::handlers.
            props.batch.emplace_back(name, set ? Value(true) : Value(nullptr));
            continue;
        }
        auto converted = runtime.toValue(member);
        if (runtime.hasPendingException())
            return std::nullopt;
        // A string or number that ColorConverter cannot turn into a colour is refused, quoted in
        // the message when it is a string.
        if (prop->type == PropType::Color && !member.isNullish() && !ColorConverter::color(converted))
            return refuse(converted.isString() ? quotedValue(converted.asString()) : converted.toJSON());
        props.batch.emplace_back(name, std::move(converted));
    }
    return props;
}

void JavaScriptViews::applyHandlers(Entry& entry, Props& props)
{
    // Handlers are applied in prop order; an empty one erases the name, any other replaces it.
    for (auto& [name, handler] : props.handlers) {
        if (handler.isEmpty())
            entry.handlers.erase(name);
        else
            entry.handlers.insert_or_assign(name, std::move(handler));
    }
}

JSValue JavaScriptViews::create(JavaScriptRuntime& runtime, std::span<const JSValue> arguments)
{
    auto name = runtime.readString(argumentAt(arguments, 0), "the component name of host.views.create");
    if (!name)
        return {};
    auto registry = m_registry.lock();
    auto uiManager = m_uiManager.lock();
    if (!registry || !uiManager)
        return {};
    auto manager = registry->viewManagerForComponentName(*name);
    if (!manager)
        return runtime.throwTypeError("host.views.create: there is no view component named " + quotedValue(*name));
    // A missing props argument means no props at all.
    Props props;
    if (const auto value = argumentAt(arguments, 1); !value.isUndefined()) {
        auto read = readProps(runtime, *manager, value, "the props of host.views.create");
        if (!read)
            return {};
        props = std::move(*read);
    }
    // The tag is taken only after the name and props are valid, so a refused call uses up no tag
    // and leaves m_views untouched.
    const int tag = uiManager->allocateReactTag();
    auto& entry = m_views[tag];
    entry.manager = manager;
    applyHandlers(entry, props);
    // Handlers are already in the entry, and the batch is moved into the queued call.
    DispatchQueue::main()->async(weakBind(m_uiManager, &UIManager::createView, tag, manager, std::move(props.batch)));
    return runtime.number(tag);
}

JSValue JavaScriptViews::update(JavaScriptRuntime& runtime, std::span<const JSValue> arguments)
{
    int tag = 0;
    const char* what = "the tag of host.views.update";
    auto* entry = readView(runtime, argumentAt(arguments, 0), what, tag);
    if (!entry)
        return {};
    // Held as a copy so the manager outlives the entry if readProps drops the view.
    const auto manager = entry->manager;
    auto props = readProps(runtime, *manager, argumentAt(arguments, 1), "the props of host.views.update");
    if (!props)
        return {};
    // Reading the props ran bundle code (getters, proxies), which may have dropped the view.
    entry = readView(runtime, argumentAt(arguments, 0), what, tag);
    if (!entry)
        return {};
    applyHandlers(*entry, *props);
    DispatchQueue::main()->async(weakBind(m_uiManager, &UIManager::updateView, tag, std::move(props->batch)));
    return {};
}

JSValue JavaScriptViews::insertChild(JavaScriptRuntime& runtime, std::span<const JSValue> arguments)
{
    int parentTag = 0;
    int childTag = 0;
    if (!readParent(runtime, argumentAt(arguments, 0), "the parent of host.views.insertChild", parentTag))
        return {};
    auto* child = readView(runtime, argumentAt(arguments, 1), "the child of host.views.insertChild", childTag);
    if (!child)
        return {};
    // A view has at most one parent, so a second insert must follow a removeChild.
    if (child->parent)
        return runtime.throwTypeError("host.views.insertChild: view " + std::to_string(childTag) + " already has a parent; remove it from there first");
    // Only a view with children can hold the parent deeper down.
    const bool mayHoldParent = parentTag == childTag || !child->children.empty();
    // Walks up from the parent through parent links; meeting the child means the insert would make
    // a cycle. With view 1 holding view 2, insertChild(2, 1, 0) starts at 2, steps to 1, which is
    // the child, and throws.
    for (std::optional<int> ancestor = parentTag; mayHoldParent && ancestor; ancestor = m_views[*ancestor].parent) {
        if (*ancestor == childTag)
            return runtime.throwTypeError("host.views.insertChild: view " + std::to_string(childTag) + " cannot be placed inside itself or its descendants");
    }
    auto& parent = m_views[parentTag];
    const auto count = parent.children.size();
    const auto what = "the index of host.views.insertChild";
    auto index = runtime.readNumber(argumentAt(arguments, 2), what);
    if (!index)
        return {};
    // The index may equal the count, which appends: with 3 children 0 to 3 pass, while 3.5 and 4
    // throw.
    if (!(*index >= 0 && *index <= static_cast<double>(count)) || *index != std::trunc(*index))
        return runtime.throwTypeError(std::string(what) + " must be a whole number from 0 to " + std::to_string(count) + ", not " + runtime.toString(argumentAt(arguments, 2)));
    const auto position = static_cast<size_t>(*index);
    // The local tree changes before the queued call, so later checks on this thread already see
    // the child in place.
    parent.children.insert(parent.children.begin() + static_cast<long>(position), childTag);
    child->parent = parentTag;
    DispatchQueue::main()->async(weakBind(m_uiManager, &UIManager::insertChild, parentTag, childTag, position));
    return {};
}

JSValue JavaScriptViews::removeChild(JavaScriptRuntime& runtime, std::span<const JSValue> arguments)
{
    int parentTag = 0;
    int childTag = 0;
    auto* parent = readParent(runtime, argumentAt(arguments, 0), "the parent of host.views.removeChild", parentTag);
    if (!parent)
        return {};
    auto* child = readView(runtime, argumentAt(arguments, 1), "the child of host.views.removeChild", childTag);
    if (!child)
        return {};
    // The child's recorded parent must be this one, which also ensures the erase below finds the
    // tag in the parent's list.
    if (child->parent != parentTag)
        return runtime.throwTypeError("host.views.removeChild: view " + std::to_string(childTag) + " is not a child of view " + std::to_string(parentTag));
    std::erase(parent->children, childTag);
    child->parent.reset();
    DispatchQueue::main()->async(weakBind(m_uiManager, &UIManager::removeChild, parentTag, childTag));
    return {};
}

JSValue JavaScriptViews::setFrame(JavaScriptRuntime& runtime, std::span<const JSValue> arguments)
{
    int tag = 0;
    if (!readView(runtime, argumentAt(arguments, 0), "the tag of host.views.setFrame", tag))
        return {};
    const char* names[] = { "x", "y", "width", "height" };
    double values[4] = {};
    // Arguments 1 to 4 are x, y, width and height, with width and height at least 0; x = 1e308 and
    // width = 1e308 each pass this loop, but their sum overflows to infinity and is refused after
    // it.
    for (size_t i = 0; i < 4; ++i) {
        const auto what = std::string("the ") + names[i] + " of host.views.setFrame";
        auto number = runtime.readNumber(argumentAt(arguments, i + 1), what);
        if (!number)
            return {};
        if (!std::isfinite(*number) || (i >= 2 && *number < 0))
            return runtime.throwTypeError(what + " must be a finite number" + (i >= 2 ? " of at least 0" : "") + ", not " + runtime.toString(argumentAt(arguments, i + 1)));
        values[i] = *number;
    }
    // Each number may be finite while an edge is not, and every later
    // measurement of the view would then answer NaN.
    if (!std::isfinite(values[0] + values[2]) || !std::isfinite(values[1] + values[3]))
        return runtime.throwTypeError("host.views.setFrame: the frame's edges, x + width and y + height, must be finite numbers");
    const CGRect frame = CGRectMake(values[0], values[1], values[2], values[3]);
    DispatchQueue::main()->async(weakBind(m_uiManager, &UIManager::setFrame, tag, frame));
    return {};
}

JSValue JavaScriptViews::drop(JavaScriptRuntime& runtime, std::span<const JSValue> arguments)
{
    int tag = 0;
    auto* entry = readView(runtime, argumentAt(arguments, 0), "the tag of host.views.drop", tag);
    if (!entry)
        return {};
    // Detaches the view from its parent's list first, since forget only follows links downward.
    if (entry->parent)
        std::erase(m_views[*entry->parent].children, tag);
    // Every tag in the subtree then fails readView, while the queued dropView names only the top
    // tag.
    forget(tag);
    DispatchQueue::main()->async(weakBind(m_uiManager, &UIManager::dropView, tag));
    return {};
}

void JavaScriptViews::forget(int reactTag)
{
    // Iterative depth-first walk over children; a tag with no entry is skipped.
    std::vector<int> pending { reactTag };
    while (!pending.empty()) {
        auto found = m_views.find(pending.back());
        pending.pop_back();
        if (found == m_views.end())
            continue;
        // Children are queued before the entry is erased, because erasing invalidates found.
        pending.insert(pending.end(), found->second.children.begin(), found->second.children.end());
        m_views.erase(found);
    }
}

void JavaScriptViews::deliverEvent(JavaScriptRuntime& runtime, int reactTag, const std::string& eventName, const Value::Dictionary& payload)
{
    // An event for a dropped view, or one with no handler for that name, is ignored.
    auto view = m_views.find(reactTag);
    if (view == m_views.end())
        return;
    auto handler = view->second.handlers.find(eventName);
    if (handler == view->second.handlers.end())
        return;
    // A copy: the handler may replace itself or drop its view.
    const auto function = handler->second;
    auto result = runtime.call(function.get(), { runtime.fromValue(Value(payload)) });
    // A throwing handler is reported to the runtime and not passed back to the native caller.
    if (!result.ok())
        runtime.reportException(*result.exception);
}
