#pragma once

#include "framework/JSValue.h"
#include "platform/foundation/Value.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class DispatchQueue;
class JavaScriptTimers;

// One JavaScript engine context, made, used and released on the JavaScript
// thread (its queue); every public method checks that it runs there.
//
// Every context has console.log/info/warn/error (a line on standard output),
// setTimeout/clearTimeout/setInterval/clearInterval on the host's clock, and
// reports promise rejections nobody handled as a line on standard error.
//
// Host functions never throw C++ exceptions into the engine. To throw a
// JavaScript error, a host function calls one of the throw or read methods
// below (which leave the error pending) and returns; the pending error is
// thrown into the calling JavaScript when the host function returns.
class JavaScriptRuntime : public std::enable_shared_from_this<JavaScriptRuntime> {
public:
    using HostFunction = std::function<JSValue(JavaScriptRuntime& runtime, const JSValue& thisValue, std::span<const JSValue> arguments)>;

    class CreateToken {
        friend class JavaScriptRuntime;
        explicit CreateToken() = default;
    };

    // Call on `queue`, the JavaScript thread.
    static std::shared_ptr<JavaScriptRuntime> create(std::shared_ptr<DispatchQueue> queue);
    JavaScriptRuntime(CreateToken, std::shared_ptr<DispatchQueue> queue);
    ~JavaScriptRuntime();
    JavaScriptRuntime(const JavaScriptRuntime&) = delete;
    JavaScriptRuntime& operator=(const JavaScriptRuntime&) = delete;

    const std::shared_ptr<DispatchQueue>& queue() const { return m_queue; }
    JSGlobalContextRef context() const;

    JSResult evaluateScript(const std::string& script, const std::string& sourceURL);
    JSResult call(const JSValue& function, std::span<const JSValue> arguments = {}, const JSValue& thisValue = {});
    JSResult call(const JSValue& function, std::initializer_list<JSValue> arguments, const JSValue& thisValue = {});
    // Calls `function` with the values converted, as separate arguments.
    JSResult call(const JSValue& function, const Value::Array& arguments);

    JSValue global();
    JSValue getGlobalProperty(const std::string& name);
    void setGlobalProperty(const std::string& name, const JSValue& value);
    // Undefined for a value that is not an object. A throwing getter leaves its exception pending.
    JSValue getProperty(const JSValue& object, const std::string& name);
    void setProperty(const JSValue& object, const std::string& name, const JSValue& value);

    JSValue undefined();
    JSValue null();
    JSValue boolean(bool value);
    JSValue number(double value);
    JSValue string(std::string_view utf8);
    JSValue createObject();
    JSValue createArray(std::span<const JSValue> elements = {});
    JSValue createError(const std::string& message);
    JSValue createTypeError(const std::string& message);

    // A pending promise with the functions that settle it.
    struct DeferredPromise {
        JSValue promise;
        JSValue resolve;
        JSValue reject;
    };
    DeferredPromise createDeferredPromise();
    // A function object (typeof "function", with the usual prototype) whose
    // `length` is `parameterCount`. What `function` captures is released once
    // the engine collects the function or the context is released.
    JSValue createFunction(const std::string& name, unsigned parameterCount, HostFunction function);

    // Undefined, null, booleans, numbers (NaN and the infinities included),
    // strings, arrays and plain objects (their enumerable properties) convert;
    // functions and symbols become undefined. A cyclic or too deeply nested
    // value leaves a TypeError pending and converts as undefined.
    Value toValue(const JSValue& value);
    JSValue fromValue(const Value& value);
    // The object's own enumerable property names, in the engine's order
    // (insertion order for plain string keys); empty for a non-object. A
    // throwing proxy trap leaves its exception pending and gives none.
    std::vector<std::string> propertyNames(const JSValue& object);
    // String(value); a throwing toString leaves its exception pending and gives "".
    std::string toString(const JSValue& value);

    // Typed reads of a value from JavaScript: the value, or nullopt with a
    // TypeError pending that names `what` (e.g. "the first argument of
    // measureView"), unless an exception is pending already.
    std::optional<double> readNumber(const JSValue& value, const std::string& what);
    std::optional<bool> readBool(const JSValue& value, const std::string& what);
    std::optional<std::string> readString(const JSValue& value, const std::string& what);
    std::optional<JSValue> readObject(const JSValue& value, const std::string& what);
    std::optional<JSValue> readFunction(const JSValue& value, const std::string& what);

    // Leave an exception pending and return undefined, so a host function can
    // write `return runtime.throwTypeError("...");`.
    JSValue throwError(const std::string& message);
    JSValue throwTypeError(const std::string& message);
    JSValue throwValue(const JSValue& exception);
    bool hasPendingException() const;
    // Takes the pending exception, for native code that reads values outside a host function.
    std::optional<JSException> takePendingException();

    ProtectedJSValue protect(const JSValue& value);

    // Writes "Uncaught <description>" to standard error.
    void reportException(const JSException& exception);
    // A full, synchronous collection: unreachable host functions are finalized.
    void collectGarbage();

private:
    static JSValueRef callHostFunction(JSContextRef context, JSObjectRef function, JSObjectRef thisObject,
        size_t argumentCount, const JSValueRef arguments[], JSValueRef* exception);

    void checkThread(const char* where) const;
    void installGlobals();
    // Undefined for a default-made value.
    JSValueRef raw(const JSValue& value) const;
    JSResult resultFrom(JSValueRef value, JSValueRef exception);
    std::nullopt_t failRead(const JSValue& value, const std::string& what, const char* expected);
    JSException exceptionFrom(JSValueRef exception);
    // Object.keys(object) as an array, or undefined with the exception pending.
    JSValue ownKeys(const JSValue& object);
    JSValue invokeHostFunction(const HostFunction& function, const JSValue& thisValue, std::span<const JSValue> arguments, JSValueRef* exception);
    // False with an exception pending.
    bool convert(const JSValue& value, std::vector<JSObjectRef>& ancestors, Value& out);
    bool convertArray(const JSValue& array, std::vector<JSObjectRef>& ancestors, Value& out);
    bool convertObject(const JSValue& object, std::vector<JSObjectRef>& ancestors, Value& out);

    std::shared_ptr<DispatchQueue> m_queue;
    JSGlobalContextRef m_context = nullptr;
    // Expires just before the context is released; protected values check it.
    std::shared_ptr<int> m_alive;
    ProtectedJSValue m_functionPrototype;
    ProtectedJSValue m_typeErrorConstructor;
    ProtectedJSValue m_stringFunction;
    ProtectedJSValue m_objectKeysFunction;
    ProtectedJSValue m_pendingException;
    std::shared_ptr<JavaScriptTimers> m_timers;
};
