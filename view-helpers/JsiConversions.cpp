/*
 * Turns native Values into JavaScript values through the runtime's helpers, converting each
 * container one element at a time with jsValueFromValue, so any container nested inside comes out
 * undefined. Strings go through jsStringFromString, which checks the UTF-8 before the runtime sees
 * the text. Arrays are filled with the JavaScriptCore index setter on the runtime's context, not
 * by named property.
 */
#include "view-helpers/JsiConversions.h"

#include "framework/JavaScriptRuntime.h"
#include "platform/foundation/UTF8.h"

#include <cstddef>

JSValue jsStringFromString(JavaScriptRuntime& runtime, std::string_view text)
{
    // Because NUL bytes are refused, text such as "a\0b" becomes the empty string instead of part
    // of its text.
    if (!isValidUTF8(text, NulBytes::Refused))
        return runtime.string("");
    return runtime.string(text);
}

JSValue jsValueFromValue(JavaScriptRuntime& runtime, const Value& value)
{
    switch (value.type()) {
    case Value::Type::String:
        return jsStringFromString(runtime, value.asString());
    case Value::Type::Number:
        return runtime.number(value.asNumber());
    case Value::Type::Boolean:
        return runtime.number(value.asBool() ? 1 : 0);
    default:
        return runtime.undefined();
    }
}

JSValue jsObjectFromDictionary(JavaScriptRuntime& runtime, const Value::Dictionary& dictionary)
{
    JSValue object = runtime.createObject();
    for (const auto& [key, value] : dictionary)
        runtime.setProperty(object, key, jsValueFromValue(runtime, value));
    return object;
}

JSValue jsArrayFromArray(JavaScriptRuntime& runtime, const Value::Array& array)
{
    // Filled in place: values waiting in a native container would be out of
    // the collector's sight.
    JSValue result = runtime.createArray();
    for (std::size_t index = 0; index < array.size(); ++index) {
        JSValue element = jsValueFromValue(runtime, array[index]);
        JSObjectSetPropertyAtIndex(runtime.context(), result.object(), static_cast<unsigned>(index), element.ref(), nullptr);
    }
    return result;
}

std::string stringFromJSString(JavaScriptRuntime& runtime, const JSValue& string)
{
    return runtime.toString(string);
}
