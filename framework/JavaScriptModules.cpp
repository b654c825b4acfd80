/*
 * Builds host.modules and carries each call from JavaScript to a native module method. Every
 * generated function holds its module weakly, plus the method's index. callMethod checks the
 * argument count and converts each argument by the method's declared parameter type through
 * readArgument. It then invokes the method on the spot or queues it on the module's call queue.
 * Results that arrive later travel back through the ResponseCallback and PromiseResolver objects
 * built here, which queue their JavaScript work on the runtime's queue, bound through weakBind to
 * a weak reference of the runtime.
 */
#include "framework/JavaScriptModules.h"

#include "framework/Bridge.h"
#include "framework/JavaScriptRuntime.h"
#include "framework/ModuleRegistry.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/WeakBind.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <optional>

namespace {

// Reads a number and shapes it to the parameter type; a non-number leaves readNumber's TypeError
// pending and gives nullopt.
std::optional<Value> readNumberArgument(JavaScriptRuntime& runtime, const JSValue& value, ArgumentType type, const std::string& what)
{
    auto number = runtime.readNumber(value, what);
    if (!number)
        return std::nullopt;
    if (type == ArgumentType::Float) {
        // Narrowing past a float's range is undefined; infinity is what it means.
        if (std::isfinite(*number) && std::fabs(*number) > FLT_MAX)
            return Value(std::copysign(HUGE_VAL, *number));
        // Rounds through a float, so 0.1 becomes about 0.100000001; infinities and NaN pass
        // through unchanged.
        return Value(static_cast<double>(static_cast<float>(*number)));
    }
    if (type == ArgumentType::Int) {
        // Int truncates toward zero, so 3.7 gives 3 and -3.7 gives -3, while 2147483648, NaN and
        // infinities throw; the result is still stored as a double inside Value.
        const double whole = std::trunc(*number);
        if (!std::isfinite(whole) || whole < INT_MIN || whole > INT_MAX) {
            runtime.throwTypeError(what + " must be a number within the range of a 32-bit integer, not " + runtime.toString(value));
            return std::nullopt;
        }
        return Value(whole);
    }
    // Double keeps the number as it is, NaN and infinities included.
    return Value(*number);
}

// Wraps a JavaScript function as a ResponseCallback. Each invocation queues one call of the
// function on the runtime's queue, and the native arguments are converted there through
// call(function, Value::Array). The function is protected up front because the callback outlives
// this stack frame.
ResponseCallback makeCallback(JavaScriptRuntime& runtime, const JSValue& function)
{
    auto queue = runtime.queue();
    std::weak_ptr<JavaScriptRuntime> weakRuntime = runtime.weak_from_this();
    auto protectedFunction = runtime.protect(function);
    return ResponseCallback([queue, weakRuntime, protectedFunction](Value::Array arguments) {
        queue->async(weakBind(weakRuntime, [protectedFunction, arguments = std::move(arguments)](JavaScriptRuntime& runtime) {
            auto result = runtime.call(protectedFunction.get(), arguments);
            if (!result.ok())
                runtime.reportException(*result.exception);
        }));
    });
}

// Builds the resolver for a promise-returning method from the promise's resolve and reject
// functions. Both are protected because they are called later, from a queued task.
PromiseResolver makeResolver(JavaScriptRuntime& runtime, const JavaScriptRuntime::DeferredPromise& promise)
{
    auto queue = runtime.queue();
    std::weak_ptr<JavaScriptRuntime> weakRuntime = runtime.weak_from_this();
    auto resolveFunction = runtime.protect(promise.resolve);
    auto rejectFunction = runtime.protect(promise.reject);
    auto resolve = [queue, weakRuntime, resolveFunction](Value value) {
        queue->async(weakBind(weakRuntime, [resolveFunction, value = std::move(value)](JavaScriptRuntime& runtime) {
            auto result = runtime.call(resolveFunction.get(), { runtime.fromValue(value) });
            if (!result.ok())
                runtime.reportException(*result.exception);
        }));
    };
    // A rejection becomes an Error with the message, a `code` property and, unless the native
    // error is undefined, a `nativeError` property. For example, code "E_X" with message "failed"
    // gives an Error whose message is "failed" and whose code is "E_X".
    auto reject = [queue, weakRuntime, rejectFunction](std::string code, std::string message, Value error) {
        queue->async(weakBind(weakRuntime, [rejectFunction, code = std::move(code), message = std::move(message), error = std::move(error)](JavaScriptRuntime& runtime) {
            auto rejection = runtime.createError(message);
            runtime.setProperty(rejection, "code", runtime.string(code));
            if (!error.isUndefined())
                runtime.setProperty(rejection, "nativeError", runtime.fromValue(error));
            auto result = runtime.call(rejectFunction.get(), { rejection });
            if (!result.ok())
                runtime.reportException(*result.exception);
        }));
    };
    return PromiseResolver(std::move(resolve), std::move(reject));
}

std::optional<MethodArgument> readArgument(JavaScriptRuntime& runtime, const JSValue& value, ArgumentType type, const std::string& what)
{
    // The TypeError names the value's type, such as "... must be an array, not object".
    const auto fail = [&](const char* expected) -> std::optional<MethodArgument> {
        runtime.throwTypeError(what + " must be " + expected + ", not " + value.typeName());
        return std::nullopt;
    };
    // toValue reports failure only through a pending exception (a cycle, deep nesting or a
    // throwing getter), so that is what is checked.
    const auto converted = [&]() -> std::optional<MethodArgument> {
        auto result = runtime.toValue(value);
        if (runtime.hasPendingException())
            return std::nullopt;
        return MethodArgument(std::move(result));
    };
    switch (type) {
    case ArgumentType::Double:
    case ArgumentType::Float:
    case ArgumentType::Int:
        if (auto number = readNumberArgument(runtime, value, type, what))
            return MethodArgument(std::move(*number));
        return std::nullopt;
    case ArgumentType::Bool:
        if (auto flag = runtime.readBool(value, what))
            return MethodArgument(Value(*flag));
        return std::nullopt;
    case ArgumentType::String:
        if (auto text = runtime.readString(value, what))
            return MethodArgument(Value(std::move(*text)));
        return std::nullopt;
    case ArgumentType::OptionalString:
        // null and undefined both become an undefined Value; anything else must be a string.
        if (value.isNullish())
            return MethodArgument(Value());
        if (auto text = runtime.readString(value, what))
            return MethodArgument(Value(std::move(*text)));
        return std::nullopt;
    case ArgumentType::Dictionary:
        // Arrays and functions are objects too, so they are ruled out explicitly.
        if (!value.isObject() || value.isArray() || value.isFunction())
            return fail("an object");
        return converted();
    case ArgumentType::Array:
        if (!value.isArray())
            return fail("an array");
        return converted();
    case ArgumentType::Any:
        return converted();
    case ArgumentType::Callback:
        if (auto function = runtime.readFunction(value, what))
            return MethodArgument(makeCallback(runtime, *function));
        return std::nullopt;
    // A Promise parameter has no JavaScript argument to read; asking for one falls through to a
    // TypeError.
    case ArgumentType::Promise:
        break;
    }
    return fail("nothing");
}

// plural(1, "argument") gives "1 argument", and 0 or 2 give "0 arguments" or "2 arguments".
std::string plural(size_t count, const char* noun)
{
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

JSValue callMethod(JavaScriptRuntime& runtime, const std::shared_ptr<NativeModule>& module, size_t index, std::span<const JSValue> arguments)
{
    const auto& method = module->exportedMethods()[index];
    const auto moduleName = module->jsName();
    const size_t expected = method.jsArgumentCount();
    // The count must match exactly: a method taking 2 that is called with 3 throws "Module.method
    // takes 2 arguments, not 3" and does not run.
    if (arguments.size() != expected) {
        return runtime.throwTypeError(moduleName + "." + method.jsName + " takes " + plural(expected, "argument") + ", not "
            + std::to_string(arguments.size()));
    }
    std::vector<MethodArgument> converted;
    converted.reserve(method.parameters.size());
    // Stops at the first argument that fails, with its TypeError pending, so the method never runs
    // with only part of its arguments converted.
    for (size_t i = 0; i < expected; ++i) {
        auto argument = readArgument(runtime, arguments[i], method.parameters[i], method.describeArgument(moduleName, i));
        if (!argument)
            return {};
        converted.push_back(std::move(*argument));
    }
    // Blocking synchronous methods run right here on the JavaScript thread, and their return value
    // is converted straight back.
    if (method.kind == MethodKind::BlockingSynchronous)
        return runtime.fromValue(method.invoke(*module, converted));

    JSValue result;
    // The resolver is appended after the JavaScript arguments, so it is the method's last
    // argument, and the caller receives the promise.
    if (method.returnsPromise()) {
        const auto promise = runtime.createDeferredPromise();
        converted.push_back(makeResolver(runtime, promise));
        result = promise.promise;
    }
    // The method is looked up again by index when the queued call runs on the module's call queue,
    // and the converted arguments move into the task.
    module->callQueue()->async(weakBind(module, [index, converted = std::move(converted)](NativeModule& module) mutable {
        // Calls still queued when the bridge goes are dropped with it.
        auto bridge = module.bridge();
        if (!bridge || !bridge->isValid())
            return;
        module.exportedMethods()[index].invoke(module, converted);
    }));
    // Undefined for an asynchronous method without a resolver.
    return result;
}

} // namespace

JSValue JavaScriptModules::create(JavaScriptRuntime& runtime, const ModuleRegistry& registry)
{
    auto modules = runtime.createObject();
    for (const auto& module : registry.modules()) {
        auto object = runtime.createObject();
        // Held weakly so that the functions in JavaScript do not keep the module alive; a call
        // made after it is gone returns undefined.
        std::weak_ptr<NativeModule> weakModule = module;
        const auto& methods = module->exportedMethods();
        for (size_t index = 0; index < methods.size(); ++index) {
            const auto& method = methods[index];
            // The function's `length` is the number of JavaScript arguments, which is also the
            // exact count that callMethod demands.
            const auto parameterCount = static_cast<unsigned>(method.jsArgumentCount());
            runtime.setProperty(object, method.jsName, runtime.createFunction(method.jsName, parameterCount, [weakModule, index](JavaScriptRuntime& runtime, const JSValue&, std::span<const JSValue> arguments) -> JSValue {
                auto module = weakModule.lock();
                if (!module)
                    return {};
                return callMethod(runtime, module, index, arguments);
            }));
        }
        // Each module object is reachable as host.modules[jsName]; a later module with the same
        // name overwrites the earlier one's property.
        runtime.setProperty(modules, module->jsName(), object);
    }
    return modules;
}
