#pragma once

#include "framework/ColorConverter.h"
#include "framework/ImageConverter.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIKeyboardType.h"

#include <optional>
#include <string>
#include <vector>

// Reads plain values from JavaScript into native types. Any thread. Colours
// and images have converters of their own (ColorConverter, ImageConverter).
class Converters {
public:
    // A string as it is; a number as its decimal text ("3", "0.5", "NaN").
    // Everything else, Booleans included, is none.
    static std::optional<std::string> string(const Value& value);
    // A number as JavaScript's String() writes it: "1234567", "0.5", "1e+21",
    // "1.5e-7", "NaN", "0" for -0.
    static std::string numberText(double number);
    // An array whose elements are all dictionaries (an empty array too);
    // anything else, or an array with any other element, is none.
    static std::optional<std::vector<Value::Dictionary>> dictionaryArray(const Value& value);
    // A Boolean as it is; a number is true unless it is 0 or NaN. Strings and
    // everything else are none: "false" is not read as true, nor "true" as
    // anything, so a caller picks its own default.
    static std::optional<bool> boolean(const Value& value);
    // "default", "numeric" (numbers and punctuation, for a sign and a decimal
    // point), "number-pad", "decimal-pad", "email-address", "phone-pad",
    // "url", "ascii-capable", "web-search", "name-phone-pad", "twitter" and
    // "visible-password" (ASCII-capable, as it shows what is typed); anything
    // else is the default keyboard.
    static UIKeyboardType keyboardType(const Value& value);
};
