#pragma once

#include "framework/JSValue.h"
#include "platform/foundation/Value.h"

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class JavaScriptRuntime;
class ModuleRegistry;
class UIManager;
class ViewManager;

// host.views, the JavaScript side of the views a bundle places (see
// README.md): it hands out tags, checks every operation against its own copy
// of the component tree and the declared props, so a bad call is a TypeError
// and changes nothing, and passes the operation to the UI manager on the main
// queue. It also keeps each view's event handlers and calls them with the
// events the views send. JavaScript thread only.
class JavaScriptViews : public std::enable_shared_from_this<JavaScriptViews> {
public:
    static std::shared_ptr<JavaScriptViews> create(std::weak_ptr<ModuleRegistry> registry, std::weak_ptr<UIManager> uiManager);
    JavaScriptViews(std::weak_ptr<ModuleRegistry> registry, std::weak_ptr<UIManager> uiManager);

    // Builds the host.views object.
    JSValue install(JavaScriptRuntime& runtime);
    // Calls the view's handler for the event, if it has one.
    void deliverEvent(JavaScriptRuntime& runtime, int reactTag, const std::string& eventName, const Value::Dictionary& payload);

private:
    struct Entry {
        // Null for a root view.
        std::shared_ptr<ViewManager> manager;
        std::optional<int> parent;
        std::vector<int> children;
        std::map<std::string, ProtectedJSValue> handlers;
    };
    struct Props;

    using Function = JSValue (JavaScriptViews::*)(JavaScriptRuntime&, std::span<const JSValue>);
    JSValue create(JavaScriptRuntime& runtime, std::span<const JSValue> arguments);
    JSValue update(JavaScriptRuntime& runtime, std::span<const JSValue> arguments);
    JSValue insertChild(JavaScriptRuntime& runtime, std::span<const JSValue> arguments);
    JSValue removeChild(JavaScriptRuntime& runtime, std::span<const JSValue> arguments);
    JSValue setFrame(JavaScriptRuntime& runtime, std::span<const JSValue> arguments);
    JSValue drop(JavaScriptRuntime& runtime, std::span<const JSValue> arguments);

    std::optional<int> readTag(JavaScriptRuntime& runtime, const JSValue& value, const std::string& what);
    // A view made by JavaScript and not dropped; else a TypeError.
    Entry* readView(JavaScriptRuntime& runtime, const JSValue& value, const std::string& what, int& tag);
    // Such a view or a root view.
    Entry* readParent(JavaScriptRuntime& runtime, const JSValue& value, const std::string& what, int& tag);
    std::optional<Props> readProps(JavaScriptRuntime& runtime, const ViewManager& manager, const JSValue& value, const std::string& what);
    void applyHandlers(Entry& entry, Props& props);
    void forget(int reactTag);

    std::weak_ptr<ModuleRegistry> m_registry;
    std::weak_ptr<UIManager> m_uiManager;
    std::map<int, Entry> m_views;
};
