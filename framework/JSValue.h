#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>

class DispatchQueue;

// A JavaScript value of one runtime, used on that runtime's JavaScript thread.
// It is a plain reference: the collector finds it only while it sits on the
// JavaScript thread's stack, so a value kept anywhere else (a member, a
// container on the heap, a stored closure) must be held as a ProtectedJSValue.
// A default-made JSValue is undefined.
class JSValue {
public:
    JSValue() = default;
    JSValue(JSContextRef context, JSValueRef value)
        : m_context(context)
        , m_value(value)
    {
    }

    JSContextRef context() const { return m_context; }
    // Null for a default-made (undefined) value.
    JSValueRef ref() const { return m_value; }
    // The object, or null when this is not an object.
    JSObjectRef object() const;

    bool isUndefined() const;
    bool isNull() const;
    bool isNullish() const { return isUndefined() || isNull(); }
    bool isBool() const;
    bool isNumber() const;
    bool isString() const;
    bool isSymbol() const;
    bool isBigInt() const;
    bool isObject() const;
    bool isArray() const;
    bool isFunction() const;

    // The kind of value as error messages name it: "undefined", "null",
    // "boolean", "number", "string", "symbol", "bigint", "function", "array",
    // "object".
    std::string typeName() const;

private:
    JSContextRef m_context = nullptr;
    JSValueRef m_value = nullptr;
};

// The argument at `index`, or undefined past the end, as JavaScript reads a
// missing argument.
JSValue argumentAt(std::span<const JSValue> arguments, size_t index);

// A value kept alive across calls: protected from the collector while any
// copy exists and unprotected exactly once, on the JavaScript thread, when
// the last copy goes (from any thread). Once its runtime is gone the value
// reads as undefined and nothing is left to unprotect.
class ProtectedJSValue {
public:
    ProtectedJSValue() = default;

    // JavaScript thread only.
    JSValue get() const;
    bool isEmpty() const { return !m_handle; }
    void reset() { m_handle.reset(); }

private:
    friend class JavaScriptRuntime;
    struct Handle;
    // Protects `value`; `alive` expires when the context is released.
    static ProtectedJSValue make(JSGlobalContextRef context, JSValueRef value, std::weak_ptr<int> alive, std::shared_ptr<DispatchQueue> queue);

    std::shared_ptr<Handle> m_handle;
};

// A JavaScript exception caught at the boundary with native code.
struct JSException {
    // The thrown value; a plain reference, like any JSValue.
    JSValue value;
    // String(value), e.g. "TypeError: x is not a function".
    std::string message;
    // Where it was thrown, when the engine knows; line 0 when unknown (as is
    // a thrown value's `line` that is not a whole number from 1 up).
    std::string sourceURL;
    int line = 0;
    std::string stack;

    // "message (sourceURL:line)", "message (sourceURL)" without a line, or the
    // message alone without a location.
    std::string description() const;
};

// What evaluating a script or calling a function gave: a value, or the
// exception it threw. Exceptions never cross into C++ as C++ exceptions.
struct JSResult {
    JSValue value;
    std::optional<JSException> exception;

    bool ok() const { return !exception; }
};
