#include "framework/Converters.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>

std::optional<std::string> Converters::string(const Value& value)
{
    if (value.isString())
        return value.asString();
    if (!value.isNumber())
        return std::nullopt;
    const double number = value.asNumber();
    if (std::isnan(number))
        return "NaN";
    if (std::isinf(number))
        return number > 0 ? "Infinity" : "-Infinity";
    // Whole numbers print in full, as JavaScript's String() does below 1e21.
    if (number == std::trunc(number) && std::fabs(number) < 1e21) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.0f", number == 0 ? 0.0 : number);
        return buffer;
    }
    return Value(number).toJSON();
}

std::optional<std::vector<Value::Dictionary>> Converters::dictionaryArray(const Value& value)
{
    if (!value.isArray())
        return std::nullopt;
    std::vector<Value::Dictionary> dictionaries;
    dictionaries.reserve(value.asArray().size());
    for (const auto& element : value.asArray()) {
        if (!element.isDictionary())
            return std::nullopt;
        dictionaries.push_back(element.asDictionary());
    }
    return dictionaries;
}

std::optional<bool> Converters::boolean(const Value& value)
{
    if (value.isBool())
        return value.asBool();
    if (value.isNumber())
        return value.asNumber() != 0 && !std::isnan(value.asNumber());
    return std::nullopt;
}

UIKeyboardType Converters::keyboardType(const Value& value)
{
    static constexpr std::array<std::pair<std::string_view, UIKeyboardType>, 12> kKeyboardTypes { {
        { "default", UIKeyboardType::Default },
        { "numeric", UIKeyboardType::NumbersAndPunctuation },
        { "number-pad", UIKeyboardType::NumberPad },
        { "decimal-pad", UIKeyboardType::DecimalPad },
        { "email-address", UIKeyboardType::EmailAddress },
        { "phone-pad", UIKeyboardType::PhonePad },
        { "url", UIKeyboardType::URL },
        { "ascii-capable", UIKeyboardType::ASCIICapable },
        { "web-search", UIKeyboardType::WebSearch },
        { "name-phone-pad", UIKeyboardType::NamePhonePad },
        { "twitter", UIKeyboardType::Twitter },
        { "visible-password", UIKeyboardType::ASCIICapable },
    } };
    if (!value.isString())
        return UIKeyboardType::Default;
    for (const auto& [name, type] : kKeyboardTypes) {
        if (value.asString() == name)
            return type;
    }
    return UIKeyboardType::Default;
}
