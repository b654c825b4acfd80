/*
 * Type tests and helpers over a JavaScriptCore value reference paired with its context, plus a
 * protected handle that keeps a value alive across threads. A JSValue with no reference reads as
 * undefined and fails every other test. ProtectedJSValue::make() protects the value and stores it
 * in a Handle. The Handle's destructor unprotects the value on the JavaScript queue, but only
 * while the runtime's weak token is still alive.
 */
#include "framework/JSValue.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Fatal.h"

JSObjectRef JSValue::object() const
{
    if (!isObject())
        return nullptr;
    // An object value is its object reference; no conversion can fail here.
    return const_cast<JSObjectRef>(m_value);
}

bool JSValue::isUndefined() const
{
    // An empty JSValue counts as undefined, so a default-constructed value and a missing argument
    // behave alike.
    return !m_value || JSValueIsUndefined(m_context, m_value);
}

bool JSValue::isNull() const
{
    return m_value && JSValueIsNull(m_context, m_value);
}

bool JSValue::isBool() const
{
    return m_value && JSValueIsBoolean(m_context, m_value);
}

bool JSValue::isNumber() const
{
    return m_value && JSValueIsNumber(m_context, m_value);
}

bool JSValue::isString() const
{
    return m_value && JSValueIsString(m_context, m_value);
}

bool JSValue::isSymbol() const
{
    return m_value && JSValueIsSymbol(m_context, m_value);
}

bool JSValue::isBigInt() const
{
    return m_value && JSValueIsBigInt(m_context, m_value);
}

bool JSValue::isObject() const
{
    return m_value && JSValueIsObject(m_context, m_value);
}

bool JSValue::isArray() const
{
    return m_value && JSValueIsArray(m_context, m_value);
}

bool JSValue::isFunction() const
{
    // object() is only reached once isObject() holds, so it does not return null here.
    return isObject() && JSObjectIsFunction(m_context, object());
}

std::string JSValue::typeName() const
{
    if (isUndefined())
        return "undefined";
    if (isNull())
        return "null";
    if (isBool())
        return "boolean";
    if (isNumber())
        return "number";
    if (isString())
        return "string";
    if (isSymbol())
        return "symbol";
    if (isBigInt())
        return "bigint";
    // Functions and arrays are objects too, so they are tested before the final "object" fallback.
    if (isFunction())
        return "function";
    if (isArray())
        return "array";
    return "object";
}

JSValue argumentAt(std::span<const JSValue> arguments, size_t index)
{
    // An index past the end reads as undefined, as a missing argument does in JavaScript.
    return index < arguments.size() ? arguments[index] : JSValue();
}

struct ProtectedJSValue::Handle {
    JSGlobalContextRef context;
    JSValueRef value;
    // Expires when the runtime goes away; after that the value is no longer touched.
    std::weak_ptr<int> alive;
    std::shared_ptr<DispatchQueue> queue;

    ~Handle()
    {
        // On the JavaScript thread the unprotect happens at once.
        if (queue->isCurrent()) {
            if (!alive.expired())
                JSValueUnprotect(context, value);
            return;
        }
        // Off the JavaScript thread nothing may touch the engine, nor keep the
        // runtime's token alive here: the JavaScript thread checks it itself.
        queue->async([context = context, value = value, alive = alive] {
            // Checked again when the block runs, since the runtime may end between posting and
            // running.
            if (alive.expired())
                return;
            JSValueUnprotect(context, value);
        });
    }
};

ProtectedJSValue ProtectedJSValue::make(JSGlobalContextRef context, JSValueRef value, std::weak_ptr<int> alive, std::shared_ptr<DispatchQueue> queue)
{
    // Protected before the handle exists, so destroying the handle is what undoes it.
    JSValueProtect(context, value);
    ProtectedJSValue result;
    // Made in place: a moved-from temporary Handle would unprotect on destruction.
    result.m_handle.reset(new Handle { context, value, std::move(alive), std::move(queue) });
    return result;
}

JSValue ProtectedJSValue::get() const
{
    if (!m_handle)
        return {};
    // Reading the value off the JavaScript queue is fatal rather than returning empty.
    if (!m_handle->queue->isCurrent())
        fatal("ProtectedJSValue::get must be called on the JavaScript thread");
    if (m_handle->alive.expired())
        return {};
    return JSValue(m_handle->context, m_handle->value);
}

std::string JSException::description() const
{
    // Without a place the message stands alone; otherwise the result is, for example, "msg
    // (app.js:12)", "msg (<unknown>:12)", or "msg (app.js)" when the line is 0.
    if (sourceURL.empty() && line == 0)
        return message;
    const auto place = sourceURL.empty() ? "<unknown>" : sourceURL;
    return message + " (" + (line == 0 ? place : place + ":" + std::to_string(line)) + ")";
}
