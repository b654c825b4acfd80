/*
 * Converts JavaScript values to native strings, Booleans, dictionary arrays and keyboard types,
 * giving none (or the default keyboard) for values of the wrong shape. numberText() reproduces
 * JavaScript's number-to-string output. It takes the shortest round-trip scientific form from
 * std::to_chars, then lays out those digits according to where the decimal point falls.
 */
#include "framework/Converters.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>

std::optional<std::string> Converters::string(const Value& value)
{
    if (value.isString())
        return value.asString();
    if (!value.isNumber())
        return std::nullopt;
    return numberText(value.asNumber());
}

std::string Converters::numberText(double number)
{
    if (std::isnan(number))
        return "NaN";
    // Also catches -0, since -0 == 0, so it prints "0" without a sign.
    if (number == 0)
        return "0";
    if (std::isinf(number))
        return number > 0 ? "Infinity" : "-Infinity";
    const std::string sign = number < 0 ? "-" : "";
    // The shortest digits that read back as the number, and its decimal exponent.
    char buffer[40];
    // Shortest form in scientific notation, for example 123.45 gives "1.2345e+02"; the magnitude
    // is used, so the sign is added separately.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(number), std::chars_format::scientific).ptr;
    const std::string_view text(buffer, static_cast<size_t>(end - buffer));
    const auto exponentAt = text.find('e');
    std::string digits;
    for (const char c : text.substr(0, exponentAt)) {
        if (c != '.')
            digits += c;
    }
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    int exponent = 0;
    // std::from_chars does not accept a leading '+', so it is skipped; "e+02" reads as 2 and
    // "e-07" as -7.
    std::from_chars(text.data() + exponentAt + (text[exponentAt + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);

    // Laid out as ECMAScript's Number::toString does: n is where the decimal point goes.
    const int k = static_cast<int>(digits.size());
    const int n = exponent + 1;
    // An integer of up to 21 digits: 1234567 has k = 7 and n = 7, so no zeros are padded.
    if (k <= n && n <= 21)
        return sign + digits + std::string(static_cast<size_t>(n - k), '0');
    // The point falls inside the digits: 123.45 has k = 5 and n = 3, giving "123" + "." + "45".
    if (0 < n && n <= 21)
        return sign + digits.substr(0, static_cast<size_t>(n)) + "." + digits.substr(static_cast<size_t>(n));
    // Small fractions: 0.5 has digits "5" and n = 0, giving "0.5"; 0.000001 (n = -5) still prints
    // in full.
    if (-6 < n && n <= 0)
        return sign + "0." + std::string(static_cast<size_t>(-n), '0') + digits;
    // Everything else uses exponent form: 1.5e-7 has n = -6 and gives "1.5e-7", while 1e21 has n =
    // 22 and gives "1e+21".
    const std::string mantissa = k == 1 ? digits : digits.substr(0, 1) + "." + digits.substr(1);
    return sign + mantissa + "e" + (n - 1 < 0 ? "-" : "+") + std::to_string(std::abs(n - 1));
}

std::optional<std::vector<Value::Dictionary>> Converters::dictionaryArray(const Value& value)
{
    if (!value.isArray())
        return std::nullopt;
    std::vector<Value::Dictionary> dictionaries;
    dictionaries.reserve(value.asArray().size());
    for (const auto& element : value.asArray()) {
        // A single non-dictionary element discards the whole result rather than being skipped.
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
    // NaN compares unequal to 0, so it is tested separately to make it read as false.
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
    // Linear search over the fixed table; "ascii-capable" and "visible-password" map to the same
    // keyboard.
    for (const auto& [name, type] : kKeyboardTypes) {
        if (value.asString() == name)
            return type;
    }
    return UIKeyboardType::Default;
}
