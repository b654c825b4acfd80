#pragma once

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

// A property-list value: what crosses between native code and JavaScript,
// and what notifications, launch options and props carry.
class Value {
public:
    using Array = std::vector<Value>;
    using Dictionary = std::map<std::string, Value>;
    enum class Type { Undefined, Null, Boolean, Number, String, Array, Dictionary };

    Value() = default;
    Value(std::nullptr_t) : m_data(Null {}) { }
    Value(bool value) : m_data(value) { }
    Value(double value) : m_data(value) { }
    Value(int value) : m_data(static_cast<double>(value)) { }
    Value(long value) : m_data(static_cast<double>(value)) { }
    Value(long long value) : m_data(static_cast<double>(value)) { }
    Value(unsigned value) : m_data(static_cast<double>(value)) { }
    Value(const char* value) : m_data(std::string(value)) { }
    Value(std::string value) : m_data(std::move(value)) { }
    Value(Array value) : m_data(std::make_shared<Array>(std::move(value))) { }
    Value(Dictionary value) : m_data(std::make_shared<Dictionary>(std::move(value))) { }

    Type type() const { return static_cast<Type>(m_data.index()); }
    bool isUndefined() const { return type() == Type::Undefined; }
    bool isNull() const { return type() == Type::Null; }
    bool isNullish() const { return isUndefined() || isNull(); }
    bool isBool() const { return type() == Type::Boolean; }
    bool isNumber() const { return type() == Type::Number; }
    bool isString() const { return type() == Type::String; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }

    // Typed reads; a value of another type reads as the fallback.
    bool asBool(bool fallback = false) const;
    double asNumber(double fallback = 0) const;
    const std::string& asString() const;
    const Array& asArray() const;
    const Dictionary& asDictionary() const;

    // Dictionary member, or undefined when this is not a dictionary or has no such key.
    const Value& operator[](const std::string& key) const;
    bool contains(const std::string& key) const;

    // JSON text; undefined reads as null.
    std::string toJSON() const;

    bool operator==(const Value& other) const;

private:
    struct Undefined { };
    struct Null { };
    // Containers are immutable once made and shared, so values copy cheaply.
    std::variant<Undefined, Null, bool, double, std::string, std::shared_ptr<Array>, std::shared_ptr<Dictionary>> m_data;
};
