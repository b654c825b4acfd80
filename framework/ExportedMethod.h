#pragma once

#include "framework/PromiseResolver.h"
#include "framework/ResponseCallback.h"
#include "platform/foundation/Value.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

class NativeModule;

// How a JavaScript argument is read for a parameter of an exported method.
enum class ArgumentType {
    Double, // a number
    Float, // a number, in single precision
    Int, // a finite number within the 32-bit range, its fraction dropped
    Bool, // a boolean
    String, // a string
    OptionalString, // a string, null or undefined (none)
    Dictionary, // a plain object
    Array, // an array
    Any, // any value (functions and symbols read as undefined)
    Callback, // a function, called through a ResponseCallback
    Promise, // no argument: the call returns a promise (last parameter only)
};

enum class MethodKind {
    // Queued on the module's method queue; the call returns at once.
    Asynchronous,
    // Runs on the JavaScript thread and returns its value to the caller.
    BlockingSynchronous,
};

// An argument read and checked on the JavaScript thread, handed to the method's queue.
using MethodArgument = std::variant<Value, ResponseCallback, PromiseResolver>;

// One method a module exports. JavaScript calls it by its native name up to
// the first colon; each colon stands for one parameter, and a PromiseResolver
// stands for two ("resolver:rejecter:").
struct ExportedMethod {
    using Invoker = std::function<Value(NativeModule& module, std::vector<MethodArgument>& arguments)>;

    std::string nativeName;
    std::string jsName;
    MethodKind kind = MethodKind::Asynchronous;
    std::vector<ArgumentType> parameters;
    Invoker invoke;

    // How many arguments JavaScript passes: every parameter but the resolver.
    size_t jsArgumentCount() const;
    bool returnsPromise() const;
    // "argument 2 (safe) of DynamicAppIcon.setAppIcon", for error messages.
    std::string describeArgument(const std::string& moduleName, size_t index) const;

    // Checks the native name against the parameters (fatal when they disagree)
    // and fills in the JavaScript name.
    static ExportedMethod make(std::string nativeName, MethodKind kind, std::vector<ArgumentType> parameters, Invoker invoke);
};

namespace exported {

template <class T>
struct Parameter {
    static_assert(sizeof(T) == 0, "an exported method takes double, float, int, bool, std::string, std::optional<std::string>, "
                                  "Value::Dictionary, Value::Array, Value, ResponseCallback or a last PromiseResolver");
};

template <>
struct Parameter<double> {
    static constexpr ArgumentType type = ArgumentType::Double;
    static double read(MethodArgument& argument) { return std::get<Value>(argument).asNumber(); }
};

template <>
struct Parameter<float> {
    static constexpr ArgumentType type = ArgumentType::Float;
    // Stored already narrowed to a float's range, so the cast is exact.
    static float read(MethodArgument& argument) { return static_cast<float>(std::get<Value>(argument).asNumber()); }
};

template <>
struct Parameter<int> {
    static constexpr ArgumentType type = ArgumentType::Int;
    // Stored already truncated and range-checked.
    static int read(MethodArgument& argument) { return static_cast<int>(std::get<Value>(argument).asNumber()); }
};

template <>
struct Parameter<bool> {
    static constexpr ArgumentType type = ArgumentType::Bool;
    static bool read(MethodArgument& argument) { return std::get<Value>(argument).asBool(); }
};

template <>
struct Parameter<std::string> {
    static constexpr ArgumentType type = ArgumentType::String;
    static std::string read(MethodArgument& argument) { return std::get<Value>(argument).asString(); }
};

template <>
struct Parameter<std::optional<std::string>> {
    static constexpr ArgumentType type = ArgumentType::OptionalString;
    static std::optional<std::string> read(MethodArgument& argument)
    {
        const auto& value = std::get<Value>(argument);
        if (!value.isString())
            return std::nullopt;
        return value.asString();
    }
};

template <>
struct Parameter<Value::Dictionary> {
    static constexpr ArgumentType type = ArgumentType::Dictionary;
    static Value::Dictionary read(MethodArgument& argument) { return std::get<Value>(argument).asDictionary(); }
};

template <>
struct Parameter<Value::Array> {
    static constexpr ArgumentType type = ArgumentType::Array;
    static Value::Array read(MethodArgument& argument) { return std::get<Value>(argument).asArray(); }
};

template <>
struct Parameter<Value> {
    static constexpr ArgumentType type = ArgumentType::Any;
    static Value read(MethodArgument& argument) { return std::move(std::get<Value>(argument)); }
};

template <>
struct Parameter<ResponseCallback> {
    static constexpr ArgumentType type = ArgumentType::Callback;
    static ResponseCallback read(MethodArgument& argument) { return std::get<ResponseCallback>(argument); }
};

template <>
struct Parameter<PromiseResolver> {
    static constexpr ArgumentType type = ArgumentType::Promise;
    static PromiseResolver read(MethodArgument& argument) { return std::get<PromiseResolver>(argument); }
};

template <class T>
using ParameterOf = Parameter<std::remove_cvref_t<T>>;

template <class Module, class Result, class... Parameters, size_t... Indices>
Value call(Module& module, Result (Module::*method)(Parameters...), std::vector<MethodArgument>& arguments, std::index_sequence<Indices...>)
{
    if constexpr (std::is_void_v<Result>) {
        (module.*method)(ParameterOf<Parameters>::read(arguments[Indices])...);
        return {};
    } else {
        return Value((module.*method)(ParameterOf<Parameters>::read(arguments[Indices])...));
    }
}

} // namespace exported
