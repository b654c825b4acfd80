#pragma once

#include "framework/JSValue.h"
#include "platform/foundation/Value.h"

#include <string>
#include <string_view>

class JavaScriptRuntime;

// Native values to JavaScript values the way the view helpers hand results
// back, for them and for other native code of the app. JavaScript thread only.
//
// Only strings and numbers cross as themselves: a Boolean becomes the number
// 1 or 0, and anything else, containers inside containers included, becomes
// undefined.

// Text that is not UTF-8, or holds a NUL byte, gives the empty string.
JSValue jsStringFromString(JavaScriptRuntime& runtime, std::string_view text);
JSValue jsValueFromValue(JavaScriptRuntime& runtime, const Value& value);
// A new object with a property for each entry, in key order.
JSValue jsObjectFromDictionary(JavaScriptRuntime& runtime, const Value::Dictionary& dictionary);
JSValue jsArrayFromArray(JavaScriptRuntime& runtime, const Value::Array& array);
// The UTF-8 text of a JavaScript string.
std::string stringFromJSString(JavaScriptRuntime& runtime, const JSValue& string);
