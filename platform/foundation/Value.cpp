/*
 * Implements the typed reads, dictionary lookup, equality and JSON text of Value. Each read checks
 * the variant for its own alternative and, on a mismatch, returns the caller's fallback or a
 * reference to a static empty object, so reads never throw and a returned reference stays valid.
 * toJSON walks the value recursively through appendJSON, which writes strings through
 * appendJSONString and numbers in the shortest text that reads back exactly.
 */
#include "platform/foundation/Value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// These statics back the references returned for a value of the wrong type or a missing key; a
// local would dangle once the read returned.
const std::string kEmptyString;
const Value::Array kEmptyArray;
const Value::Dictionary kEmptyDictionary;
const Value kUndefined;

void appendJSONString(std::string& out, const std::string& text)
{
    out += '"';
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                out += buffer;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

void appendJSON(std::string& out, const Value& value)
{
    switch (value.type()) {
    case Value::Type::Undefined:
    case Value::Type::Null:
        out += "null";
        break;
    case Value::Type::Boolean:
        out += value.asBool() ? "true" : "false";
        break;
    case Value::Type::Number: {
        const double number = value.asNumber();
        // JSON has no NaN or infinity, so both are written as null.
        if (!std::isfinite(number)) {
            out += "null";
            break;
        }
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.17g", number);
        // Prefer the shortest text that reads back as the same number.
        for (int precision = 1; precision <= 17; ++precision) {
            // Example: for 0.1, precision 1 gives "0.1", which reads back equal, so the loop stops
            // there; a value such as 1.0/3 needs all 17 digits, the last pass.
            std::snprintf(buffer, sizeof buffer, "%.*g", precision, number);
            if (std::strtod(buffer, nullptr) == number)
                break;
        }
        out += buffer;
        break;
    }
    case Value::Type::String:
        appendJSONString(out, value.asString());
        break;
    case Value::Type::Array: {
        out += '[';
        bool first = true;
        for (const auto& item : value.asArray()) {
            if (!first)
                out += ',';
            first = false;
            appendJSON(out, item);
        }
        out += ']';
        break;
    }
    case Value::Type::Dictionary: {
        out += '{';
        bool first = true;
        // Dictionary is a std::map, so keys come out in sorted order and equal dictionaries give
        // the same text.
        for (const auto& [key, item] : value.asDictionary()) {
            if (!first)
                out += ',';
            first = false;
            appendJSONString(out, key);
            out += ':';
            appendJSON(out, item);
        }
        out += '}';
        break;
    }
    }
}

} // namespace

bool Value::asBool(bool fallback) const
{
    auto value = std::get_if<bool>(&m_data);
    return value ? *value : fallback;
}

double Value::asNumber(double fallback) const
{
    auto value = std::get_if<double>(&m_data);
    return value ? *value : fallback;
}

const std::string& Value::asString() const
{
    auto value = std::get_if<std::string>(&m_data);
    return value ? *value : kEmptyString;
}

const Value::Array& Value::asArray() const
{
    auto value = std::get_if<std::shared_ptr<Array>>(&m_data);
    return value ? **value : kEmptyArray;
}

const Value::Dictionary& Value::asDictionary() const
{
    auto value = std::get_if<std::shared_ptr<Dictionary>>(&m_data);
    return value ? **value : kEmptyDictionary;
}

// A non-dictionary reads through asDictionary's empty map and yields kUndefined, so a chain such
// as v["a"]["b"] never fails.
const Value& Value::operator[](const std::string& key) const
{
    const auto& dictionary = asDictionary();
    auto found = dictionary.find(key);
    return found == dictionary.end() ? kUndefined : found->second;
}

bool Value::contains(const std::string& key) const
{
    return asDictionary().count(key) > 0;
}

std::string Value::toJSON() const
{
    std::string out;
    appendJSON(out, *this);
    return out;
}

bool Value::operator==(const Value& other) const
{
    // The type check comes first because typed reads fall back silently: without it, Number 0 and
    // Boolean false would both read as 0 and false.
    if (type() != other.type())
        return false;
    switch (type()) {
    case Type::Undefined:
    case Type::Null:
        return true;
    case Type::Boolean:
        return asBool() == other.asBool();
    case Type::Number:
        // Plain double comparison: NaN never equals itself, and 0 equals -0.
        return asNumber() == other.asNumber();
    case Type::String:
        return asString() == other.asString();
    case Type::Array:
        // Containers compare element by element through this operator, not by shared pointer, so
        // two separately built equal arrays are equal.
        return asArray() == other.asArray();
    case Type::Dictionary:
        return asDictionary() == other.asDictionary();
    }
    return false;
}
