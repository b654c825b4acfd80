/*
 * Wraps one JavaScriptCore global context for a single JavaScript thread. It creates values, calls
 * functions, converts between engine values and the native Value type, and installs console,
 * timers and an unhandled-rejection reporter. Errors raised by native code are not C++ exceptions:
 * they are stored as one pending exception, which invokeHostFunction hands to the engine when a
 * host function returns. Engine exceptions from evaluateScript and call come back inside JSResult.
 * Values kept beyond a stack frame go through protect and are tied to m_alive, so they stop
 * unprotecting once the runtime has released its context.
 */
#include "framework/JavaScriptRuntime.h"

#include "framework/JavaScriptTimers.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Fatal.h"
#include "platform/foundation/UTF8.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

// Exported by JavaScriptCore but missing from its public headers.
extern "C" void JSGlobalContextSetUnhandledRejectionCallback(JSGlobalContextRef context, JSObjectRef function, JSValueRef* exception);
extern "C" void JSSynchronousGarbageCollectForDebugging(JSContextRef context);

namespace {

// Converting to Value throws past 256 nested arrays or objects, so recursion depth stays bounded.
constexpr size_t kMaximumNesting = 256;
// 1 << 24 is 16777216, the largest array length that toValue converts.
constexpr double kMaximumArrayLength = 1 << 24;

// Any value can be thrown with any `line`; only a line a source could have is one.
int lineFrom(double number)
{
    // NaN fails the range test, so 12 gives 12, while 0, -3, 2.5, NaN and 3e9 give 0.
    if (!(number >= 1 && number <= INT_MAX) || number != std::trunc(number))
        return 0;
    return static_cast<int>(number);
}

// The length of an array the engine made, whose `length` runs no code of the bundle.
unsigned arrayLength(JSContextRef context, JSObjectRef array)
{
    JSStringRef name = JSStringCreateWithUTF8CString("length");
    const double length = JSValueToNumber(context, JSObjectGetProperty(context, array, name, nullptr), nullptr);
    JSStringRelease(name);
    return static_cast<unsigned>(length);
}

// Lone surrogates become U+FFFD.
std::string utf8FromJSString(JSStringRef string)
{
    const JSChar* characters = JSStringGetCharactersPtr(string);
    const size_t length = JSStringGetLength(string);
    std::string out;
    // The reservation is a lower bound, since each UTF-16 unit takes one to three bytes.
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        char32_t unit = characters[i];
        // A high surrogate followed by a low one forms one code point: 0xD83D then 0xDE00 give
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && characters[i + 1] >= 0xDC00 && characters[i + 1] <= 0xDFFF) {
            appendUTF8(out, 0x10000 + ((unit - 0xD800) << 10) + (characters[i + 1] - 0xDC00));
            ++i;
        } else {
            // Anything else, a lone surrogate included, goes to appendUTF8 as a single unit.
            appendUTF8(out, unit);
        }
    }
    return out;
}

// Malformed UTF-8 sequences become U+FFFD; embedded NULs are kept.
std::u16string utf16FromUTF8(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        auto decoded = decodeUTF8At(text, i);
        // The sequence at i is malformed; one byte is skipped and decoding resumes at the next.
        if (!decoded) {
            out += static_cast<char16_t>(kReplacementCharacter);
            ++i;
            continue;
        }
        char32_t codePoint = decoded->codePoint;
        // Above U+FFFF the code point is split into a surrogate pair: 0x1F600 becomes 0xF600,
        // which gives 0xD800 + 0x3D and 0xDC00 + 0x200.
        if (codePoint >= 0x10000) {
            codePoint -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (codePoint >> 10));
            out += static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
        } else {
            out += static_cast<char16_t>(codePoint);
        }
        i += decoded->length;
    }
    return out;
}

// Owns a JSStringRef made from UTF-8 text and releases it at the end of its scope; it cannot be
// copied, so the string is released exactly once.
class JSStringHolder {
public:
    explicit JSStringHolder(std::string_view utf8)
    {
        const auto utf16 = utf16FromUTF8(utf8);
        m_string = JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(utf16.data()), utf16.size());
    }
    ~JSStringHolder() { JSStringRelease(m_string); }
    JSStringHolder(const JSStringHolder&) = delete;
    JSStringHolder& operator=(const JSStringHolder&) = delete;

    JSStringRef get() const { return m_string; }

private:
    JSStringRef m_string;
};

// Private data of each host function object: the callable, plus what is needed to run it and to
// release it on the JavaScript thread.
struct HostFunctionData {
    JavaScriptRuntime::HostFunction function;
    // Host functions run only while their context exists, and the runtime
    // releases the context in its destructor: the pointer never dangles when used.
    JavaScriptRuntime* runtime;
    std::shared_ptr<DispatchQueue> queue;
};

void finalizeHostFunction(JSObjectRef object)
{
    // Takes ownership of the pointer allocated in createFunction, so the data is deleted when the
    // last shared_ptr copy goes.
    std::shared_ptr<HostFunctionData> data(static_cast<HostFunctionData*>(JSObjectGetPrivate(object)));
    if (!data)
        return;
    // Finalizers run inside the collector, on any thread, where the engine
    // must not be entered; what the function captured may unprotect values,
    // so it is released afterwards, on the JavaScript thread.
    auto queue = data->queue;
    // The empty task holds the only reference, so the data is destroyed together with the task.
    queue->async([data = std::move(data)] { });
}

} // namespace

std::shared_ptr<JavaScriptRuntime> JavaScriptRuntime::create(std::shared_ptr<DispatchQueue> queue)
{
    // Construction needs the CreateToken, which makes create the way in. installGlobals runs after
    // make_shared because it uses weak_from_this, which is still empty inside the constructor.
    auto runtime = std::make_shared<JavaScriptRuntime>(CreateToken(), std::move(queue));
    runtime->installGlobals();
    return runtime;
}

JavaScriptRuntime::JavaScriptRuntime(CreateToken, std::shared_ptr<DispatchQueue> queue)
    : m_queue(std::move(queue))
    , m_alive(std::make_shared<int>(0))
{
    if (!m_queue)
        fatal("JavaScriptRuntime needs the queue of its JavaScript thread");
    // Everything after this touches the engine, so the thread is checked before the context is
    // made.
    checkThread("JavaScriptRuntime::create");
    m_context = JSGlobalContextCreate(nullptr);
    // These built-ins are read right after the context is made and before any script runs, so a
    // bundle that reassigns String, TypeError or Object.keys does not change what the runtime
    // uses.
    m_functionPrototype = protect(getProperty(getGlobalProperty("Function"), "prototype"));
    m_typeErrorConstructor = protect(getGlobalProperty("TypeError"));
    m_stringFunction = protect(getGlobalProperty("String"));
    m_objectKeysFunction = protect(getProperty(getGlobalProperty("Object"), "keys"));
}

JavaScriptRuntime::~JavaScriptRuntime()
{
    checkThread("JavaScriptRuntime::~JavaScriptRuntime");
    // Everything protected here goes while the context still exists.
    m_timers.reset();
    m_pendingException.reset();
    m_objectKeysFunction.reset();
    m_stringFunction.reset();
    m_typeErrorConstructor.reset();
    m_functionPrototype.reset();
    // Reset after the cached values and before the release, so protected values dropped later find
    // it expired and leave the context alone.
    m_alive.reset();
    JSGlobalContextRelease(m_context);
}

void JavaScriptRuntime::checkThread(const char* where) const
{
    if (!m_queue->isCurrent())
        fatal(std::string(where) + " must be called on the JavaScript thread");
}

JSGlobalContextRef JavaScriptRuntime::context() const
{
    checkThread("JavaScriptRuntime::context");
    return m_context;
}

void JavaScriptRuntime::installGlobals()
{
    // console.log, info, warn and error all format the same way and write through
    // Console::writeLine.
    auto console = createObject();
    for (const char* level : { "log", "info", "warn", "error" }) {
        setProperty(console, level, createFunction(level, 0, [](JavaScriptRuntime& runtime, const JSValue&, std::span<const JSValue> arguments) -> JSValue {
            std::string line;
            // Arguments are joined with single spaces, so console.log("a", 1) writes "a 1"; a
            // value whose conversion throws ends the call, nothing is written, and that exception
            // reaches the caller.
            for (size_t i = 0; i < arguments.size(); ++i) {
                if (i > 0)
                    line += ' ';
                line += runtime.toString(arguments[i]);
                if (runtime.hasPendingException())
                    return {};
            }
            Console::writeLine(line);
            return {};
        }));
    }
    setGlobalProperty("console", console);

    // The timers get the runtime weakly, and the destructor resets them first.
    m_timers = std::make_shared<JavaScriptTimers>(weak_from_this(), m_queue);
    m_timers->install(*this);

    auto reporter = createFunction("reportUnhandledRejection", 2, [](JavaScriptRuntime& runtime, const JSValue&, std::span<const JSValue> arguments) -> JSValue {
        // The reason is the callback's second argument; a conversion that throws is taken here so
        // the reporter itself never throws.
        auto reason = runtime.toString(argumentAt(arguments, 1));
        if (runtime.takePendingException())
            reason = "(a value that cannot be converted to a string)";
        Console::writeErrorLine("Unhandled promise rejection: " + reason);
        return {};
    });
    JSGlobalContextSetUnhandledRejectionCallback(m_context, reporter.object(), nullptr);
}

JSValueRef JavaScriptRuntime::raw(const JSValue& value) const
{
    // A default-made JSValue has a null ref, and the engine gets undefined in its place.
    return value.ref() ? value.ref() : JSValueMakeUndefined(m_context);
}

JSResult JavaScriptRuntime::resultFrom(JSValueRef value, JSValueRef exception)
{
    // An exception wins over any value, and a null value is read as undefined.
    if (exception)
        return JSResult { {}, exceptionFrom(exception) };
    return JSResult { JSValue(m_context, value ? value : JSValueMakeUndefined(m_context)), std::nullopt };
}

JSException JavaScriptRuntime::exceptionFrom(JSValueRef exception)
{
    JSException result;
    result.value = JSValue(m_context, exception);
    // The outer pending exception is set aside so that a throw during the conversions below can be
    // seen here, then put back, so a host function's own pending exception survives.
    const auto outer = std::exchange(m_pendingException, {});
    result.message = toString(result.value);
    if (hasPendingException())
        result.message = "(an exception that cannot be converted to a string)";
    if (result.value.isObject()) {
        const auto sourceURL = getProperty(result.value, "sourceURL");
        if (sourceURL.isString())
            result.sourceURL = toString(sourceURL);
        const auto line = getProperty(result.value, "line");
        if (line.isNumber())
            result.line = lineFrom(JSValueToNumber(m_context, line.ref(), nullptr));
        const auto stack = getProperty(result.value, "stack");
        if (stack.isString())
            result.stack = toString(stack);
    }
    // Restoring the outer exception also discards any exception raised by the getters above.
    m_pendingException = outer;
    return result;
}

JSResult JavaScriptRuntime::evaluateScript(const std::string& script, const std::string& sourceURL)
{
    checkThread("JavaScriptRuntime::evaluateScript");
    JSStringHolder source(script);
    JSStringHolder url(sourceURL);
    JSValueRef exception = nullptr;
    // The script's first line is numbered 1.
    JSValueRef value = JSEvaluateScript(m_context, source.get(), nullptr, url.get(), 1, &exception);
    return resultFrom(value, exception);
}

JSResult JavaScriptRuntime::call(const JSValue& function, std::span<const JSValue> arguments, const JSValue& thisValue)
{
    checkThread("JavaScriptRuntime::call");
    // A non-function never reaches the engine; it becomes an exception result such as "undefined
    // is not a function".
    if (!function.isFunction())
        return JSResult { {}, exceptionFrom(raw(createTypeError(function.typeName() + " is not a function"))) };
    std::vector<JSValueRef> refs;
    refs.reserve(arguments.size());
    for (const auto& argument : arguments)
        refs.push_back(raw(argument));
    JSValueRef exception = nullptr;
    // thisValue.object() is null for a non-object, and the engine then uses the global object as
    // `this`.
    JSValueRef value = JSObjectCallAsFunction(m_context, function.object(), thisValue.object(), refs.size(), refs.data(), &exception);
    return resultFrom(value, exception);
}

JSResult JavaScriptRuntime::call(const JSValue& function, std::initializer_list<JSValue> arguments, const JSValue& thisValue)
{
    return call(function, std::span<const JSValue>(arguments.begin(), arguments.size()), thisValue);
}

JSResult JavaScriptRuntime::call(const JSValue& function, const Value::Array& arguments)
{
    checkThread("JavaScriptRuntime::call");
    // The elements live in one array, kept protected, so collections made
    // while converting or calling cannot take them.
    const auto array = protect(fromValue(Value(arguments)));
    std::vector<JSValue> values;
    values.reserve(arguments.size());
    // Each element is read back by index from the protected array, so every JSValue here points
    // into it.
    for (unsigned i = 0; i < arguments.size(); ++i)
        values.emplace_back(m_context, JSObjectGetPropertyAtIndex(m_context, array.get().object(), i, nullptr));
    return call(function, std::span<const JSValue>(values));
}

JSValue JavaScriptRuntime::global()
{
    checkThread("JavaScriptRuntime::global");
    return JSValue(m_context, JSContextGetGlobalObject(m_context));
}

JSValue JavaScriptRuntime::getGlobalProperty(const std::string& name)
{
    return getProperty(global(), name);
}

void JavaScriptRuntime::setGlobalProperty(const std::string& name, const JSValue& value)
{
    setProperty(global(), name, value);
}

JSValue JavaScriptRuntime::getProperty(const JSValue& object, const std::string& name)
{
    checkThread("JavaScriptRuntime::getProperty");
    // A non-object reads as undefined without throwing; a getter that throws leaves its exception
    // pending and gives undefined.
    if (!object.isObject())
        return {};
    JSStringHolder propertyName(name);
    JSValueRef exception = nullptr;
    JSValueRef value = JSObjectGetProperty(m_context, object.object(), propertyName.get(), &exception);
    if (exception) {
        throwValue(JSValue(m_context, exception));
        return {};
    }
    return JSValue(m_context, value);
}

void JavaScriptRuntime::setProperty(const JSValue& object, const std::string& name, const JSValue& value)
{
    checkThread("JavaScriptRuntime::setProperty");
    // Setting a property on a non-object is silently skipped.
    if (!object.isObject())
        return;
    JSStringHolder propertyName(name);
    JSValueRef exception = nullptr;
    JSObjectSetProperty(m_context, object.object(), propertyName.get(), raw(value), kJSPropertyAttributeNone, &exception);
    if (exception)
        throwValue(JSValue(m_context, exception));
}

JSValue JavaScriptRuntime::undefined()
{
    checkThread("JavaScriptRuntime::undefined");
    return JSValue(m_context, JSValueMakeUndefined(m_context));
}

JSValue JavaScriptRuntime::null()
{
    checkThread("JavaScriptRuntime::null");
    return JSValue(m_context, JSValueMakeNull(m_context));
}

JSValue JavaScriptRuntime::boolean(bool value)
{
    checkThread("JavaScriptRuntime::boolean");
    return JSValue(m_context, JSValueMakeBoolean(m_context, value));
}

JSValue JavaScriptRuntime::number(double value)
{
    checkThread("JavaScriptRuntime::number");
    return JSValue(m_context, JSValueMakeNumber(m_context, value));
}

JSValue JavaScriptRuntime::string(std::string_view utf8)
{
    checkThread("JavaScriptRuntime::string");
    JSStringHolder string(utf8);
    return JSValue(m_context, JSValueMakeString(m_context, string.get()));
}

JSValue JavaScriptRuntime::createObject()
{
    checkThread("JavaScriptRuntime::createObject");
    return JSValue(m_context, JSObjectMake(m_context, nullptr, nullptr));
}

JSValue JavaScriptRuntime::createArray(std::span<const JSValue> elements)
{
    checkThread("JavaScriptRuntime::createArray");
    std::vector<JSValueRef> refs;
    refs.reserve(elements.size());
    for (const auto& element : elements)
        refs.push_back(raw(element));
    return JSValue(m_context, JSObjectMakeArray(m_context, refs.size(), refs.data(), nullptr));
}

JSValue JavaScriptRuntime::createError(const std::string& message)
{
    checkThread("JavaScriptRuntime::createError");
    // The message goes through string(), so it gets the same UTF-8 handling as any other string.
    JSValueRef argument = raw(string(message));
    return JSValue(m_context, JSObjectMakeError(m_context, 1, &argument, nullptr));
}

JSValue JavaScriptRuntime::createTypeError(const std::string& message)
{
    checkThread("JavaScriptRuntime::createTypeError");
    JSValueRef argument = raw(string(message));
    // Built with the TypeError constructor cached at creation; if construction fails, a plain
    // Error with the same message is used instead.
    JSObjectRef error = JSObjectCallAsConstructor(m_context, m_typeErrorConstructor.get().object(), 1, &argument, nullptr);
    if (!error)
        return createError(message);
    return JSValue(m_context, error);
}

JavaScriptRuntime::DeferredPromise JavaScriptRuntime::createDeferredPromise()
{
    checkThread("JavaScriptRuntime::createDeferredPromise");
    JSObjectRef resolve = nullptr;
    JSObjectRef reject = nullptr;
    JSObjectRef promise = JSObjectMakeDeferredPromise(m_context, &resolve, &reject, nullptr);
    // A runtime that cannot make a promise is a fatal error.
    if (!promise || !resolve || !reject)
        fatal("the engine could not make a promise");
    return { JSValue(m_context, promise), JSValue(m_context, resolve), JSValue(m_context, reject) };
}

JSValue JavaScriptRuntime::createFunction(const std::string& name, unsigned parameterCount, HostFunction function)
{
    checkThread("JavaScriptRuntime::createFunction");
    // Made once, on first use, and shared by every runtime, because it holds only the two static
    // callbacks.
    static JSClassRef hostFunctionClass = [] {
        JSClassDefinition definition = kJSClassDefinitionEmpty;
        definition.className = "HostFunction";
        definition.callAsFunction = &JavaScriptRuntime::callHostFunction;
        definition.finalize = finalizeHostFunction;
        return JSClassCreate(&definition); // shared by every context, never released
    }();
    // Ownership passes to the object's private slot, and finalizeHostFunction takes it back.
    auto* data = new HostFunctionData { std::move(function), this, m_queue };
    JSObjectRef object = JSObjectMake(m_context, hostFunctionClass, data);
    JSValue result(m_context, object);
    // Defined before the prototype is set: Function.prototype's own read-only
    // name and length would make plain assignments of them fail.
    const auto attributes = kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontEnum;
    JSStringHolder nameKey("name");
    JSObjectSetProperty(m_context, object, nameKey.get(), raw(string(name)), attributes, nullptr);
    JSStringHolder lengthKey("length");
    JSObjectSetProperty(m_context, object, lengthKey.get(), JSValueMakeNumber(m_context, parameterCount), attributes, nullptr);
    // With Function.prototype as its prototype, the host function inherits call, apply and bind
    // like any other function.
    JSObjectSetPrototype(m_context, object, raw(m_functionPrototype.get()));
    return result;
}

JSValueRef JavaScriptRuntime::callHostFunction(JSContextRef context, JSObjectRef function, JSObjectRef thisObject,
    size_t argumentCount, const JSValueRef arguments[], JSValueRef* exception)
{
    auto* data = static_cast<HostFunctionData*>(JSObjectGetPrivate(function));
    // An object without data returns undefined.
    if (!data)
        return JSValueMakeUndefined(context);
    // The engine's own argument array keeps these alive for the call.
    std::vector<JSValue> values;
    values.reserve(argumentCount);
    for (size_t i = 0; i < argumentCount; ++i)
        values.emplace_back(context, arguments[i]);
    auto& runtime = *data->runtime;
    // A call without a `this` object passes an undefined thisValue.
    const auto thisValue = thisObject ? JSValue(context, thisObject) : JSValue();
    // raw turns the empty JSValue returned after a throw into an engine undefined.
    return runtime.raw(runtime.invokeHostFunction(data->function, thisValue, values, exception));
}

JSValue JavaScriptRuntime::invokeHostFunction(const HostFunction& function, const JSValue& thisValue, std::span<const JSValue> arguments, JSValueRef* exception)
{
    // Nested host calls each get their own pending exception.
    auto outer = std::exchange(m_pendingException, {});
    const auto result = function(*this, thisValue, arguments);
    // Whatever the function left pending is taken, and the caller's pending exception is put back.
    // So when host function A runs a script whose host function B throws, B's exception goes to
    // the engine and A's state is untouched.
    const auto thrown = std::exchange(m_pendingException, std::move(outer));
    if (thrown.isEmpty())
        return result;
    // The thrown value reaches the engine through *exception, so the JavaScript caller sees an
    // ordinary throw, and the return value is undefined.
    if (exception)
        *exception = raw(thrown.get());
    return {};
}

Value JavaScriptRuntime::toValue(const JSValue& value)
{
    checkThread("JavaScriptRuntime::toValue");
    std::vector<JSObjectRef> ancestors;
    Value result;
    // Failure returns an undefined Value with the exception pending; callers tell the two cases
    // apart with hasPendingException.
    if (!convert(value, ancestors, result))
        return {};
    return result;
}

bool JavaScriptRuntime::convert(const JSValue& value, std::vector<JSObjectRef>& ancestors, Value& out)
{
    if (value.isUndefined()) {
        // undefined and null stay distinct: undefined gives an empty Value and null a null Value.
        out = Value();
        return true;
    }
    if (value.isNull()) {
        out = nullptr;
        return true;
    }
    if (value.isBool()) {
        out = JSValueToBoolean(m_context, value.ref());
        return true;
    }
    if (value.isNumber()) {
        // NaN and infinities pass through as doubles.
        out = JSValueToNumber(m_context, value.ref(), nullptr);
        return true;
    }
    if (value.isString()) {
        out = toString(value);
        return true;
    }
    // Symbols, bigints and functions have no native form and become undefined.
    if (!value.isObject() || value.isFunction()) {
        out = Value();
        return true;
    }

    JSObjectRef object = value.object();
    // ancestors holds only the current path, so an object reached twice through siblings is
    // converted twice, while an object containing itself throws.
    if (std::find(ancestors.begin(), ancestors.end(), object) != ancestors.end()) {
        throwTypeError("Cannot convert a cyclic structure to a native value");
        return false;
    }
    // With 256 objects already on the path, a 257th nested level throws.
    if (ancestors.size() >= kMaximumNesting) {
        throwTypeError("Cannot convert a value nested more than " + std::to_string(kMaximumNesting) + " levels deep");
        return false;
    }
    ancestors.push_back(object);
    // Arrays become a Value::Array, and every other object becomes a Value::Dictionary of its own
    // enumerable keys.
    const bool converted = value.isArray() ? convertArray(value, ancestors, out) : convertObject(value, ancestors, out);
    // Popped on failure too, although a failure abandons the whole conversion.
    ancestors.pop_back();
    return converted;
}

bool JavaScriptRuntime::convertArray(const JSValue& array, std::vector<JSObjectRef>& ancestors, Value& out)
{
    // Read through getProperty, so an exception from it becomes pending and stops the conversion.
    const auto lengthValue = getProperty(array, "length");
    if (hasPendingException())
        return false;
    const double length = JSValueToNumber(m_context, raw(lengthValue), nullptr);
    // NaN also fails this test: an array of 16777216 elements converts, while 16777217 elements or
    // a NaN length throw.
    if (!(length <= kMaximumArrayLength)) {
        throwTypeError("Cannot convert an array of " + toString(lengthValue) + " elements to a native value");
        return false;
    }
    Value::Array elements;
    elements.reserve(static_cast<size_t>(length));
    for (unsigned i = 0; i < static_cast<unsigned>(length); ++i) {
        JSValueRef exception = nullptr;
        // Holes and missing indexes read as undefined and convert to an undefined Value.
        JSValueRef element = JSObjectGetPropertyAtIndex(m_context, array.object(), i, &exception);
        if (exception) {
            throwValue(JSValue(m_context, exception));
            return false;
        }
        Value converted;
        if (!convert(JSValue(m_context, element), ancestors, converted))
            return false;
        elements.push_back(std::move(converted));
    }
    out = std::move(elements);
    return true;
}

bool JavaScriptRuntime::convertObject(const JSValue& object, std::vector<JSObjectRef>& ancestors, Value& out)
{
    // Object.keys gives only own enumerable string keys; a non-object result means the call threw
    // and its exception is pending.
    const auto keys = ownKeys(object);
    if (!keys.isObject())
        return false;
    Value::Dictionary entries;
    const unsigned count = arrayLength(m_context, keys.object());
    for (unsigned i = 0; i < count; ++i) {
        const JSValue key(m_context, JSObjectGetPropertyAtIndex(m_context, keys.object(), i, nullptr));
        JSValueRef exception = nullptr;
        JSValueRef member = JSObjectGetPropertyForKey(m_context, object.object(), key.ref(), &exception);
        if (exception) {
            throwValue(JSValue(m_context, exception));
            return false;
        }
        Value memberValue;
        if (!convert(JSValue(m_context, member), ancestors, memberValue))
            return false;
        // Each key is converted to a UTF-8 string and becomes one dictionary entry.
        entries.insert_or_assign(toString(key), std::move(memberValue));
    }
    out = std::move(entries);
    return true;
}

JSValue JavaScriptRuntime::fromValue(const Value& value)
{
    checkThread("JavaScriptRuntime::fromValue");
    switch (value.type()) {
    case Value::Type::Undefined:
        return undefined();
    case Value::Type::Null:
        return null();
    case Value::Type::Boolean:
        return boolean(value.asBool());
    case Value::Type::Number:
        return number(value.asNumber());
    case Value::Type::String:
        return string(value.asString());
    case Value::Type::Array: {
        // Elements are set by index in order, so the array's length equals the Value's element
        // count.
        JSValue array(m_context, JSObjectMakeArray(m_context, 0, nullptr, nullptr));
        const auto& elements = value.asArray();
        for (size_t i = 0; i < elements.size(); ++i)
            JSObjectSetPropertyAtIndex(m_context, array.object(), static_cast<unsigned>(i), raw(fromValue(elements[i])), nullptr);
        return array;
    }
    case Value::Type::Dictionary: {
        auto object = createObject();
        // Dictionary entries become plain properties in the Dictionary's iteration order.
        for (const auto& [key, member] : value.asDictionary())
            setProperty(object, key, fromValue(member));
        return object;
    }
    }
    // A type not listed above maps to undefined.
    return undefined();
}

std::vector<std::string> JavaScriptRuntime::propertyNames(const JSValue& object)
{
    checkThread("JavaScriptRuntime::propertyNames");
    std::vector<std::string> names;
    // A non-object, or an object whose keys cannot be read, gives no names; in the second case the
    // exception stays pending.
    if (!object.isObject())
        return names;
    const auto keys = ownKeys(object);
    if (!keys.isObject())
        return names;
    const unsigned count = arrayLength(m_context, keys.object());
    names.reserve(count);
    for (unsigned i = 0; i < count; ++i)
        names.push_back(toString(JSValue(m_context, JSObjectGetPropertyAtIndex(m_context, keys.object(), i, nullptr))));
    return names;
}

JSValue JavaScriptRuntime::ownKeys(const JSValue& object)
{
    // Called as a function rather than through JSObjectCopyPropertyNames, which
    // cannot report a throwing proxy trap and leaves its exception stuck in the
    // engine, to surface at some later, unrelated call.
    JSValueRef argument = raw(object);
    JSValueRef exception = nullptr;
    JSValueRef keys = JSObjectCallAsFunction(m_context, m_objectKeysFunction.get().object(), nullptr, 1, &argument, &exception);
    if (exception)
        return throwValue(JSValue(m_context, exception));
    return JSValue(m_context, keys);
}

std::string JavaScriptRuntime::toString(const JSValue& value)
{
    checkThread("JavaScriptRuntime::toString");
    // Strings are copied straight to UTF-8. Anything else goes through the cached String function,
    // and the resulting string is converted by this same branch.
    if (value.isString()) {
        JSStringRef string = JSValueToStringCopy(m_context, value.ref(), nullptr);
        auto result = utf8FromJSString(string);
        JSStringRelease(string);
        return result;
    }
    // String() rather than ToString: symbols convert instead of throwing.
    JSValueRef argument = raw(value);
    JSValueRef exception = nullptr;
    JSValueRef converted = JSObjectCallAsFunction(m_context, m_stringFunction.get().object(), nullptr, 1, &argument, &exception);
    if (exception) {
        throwValue(JSValue(m_context, exception));
        // On a throw the result is empty and the exception pending; callers that need to know
        // check hasPendingException.
        return {};
    }
    return toString(JSValue(m_context, converted));
}

std::optional<double> JavaScriptRuntime::readNumber(const JSValue& value, const std::string& what)
{
    checkThread("JavaScriptRuntime::readNumber");
    // Only an actual number is accepted, so a string such as "5" fails instead of being converted.
    if (!value.isNumber()) {
        return failRead(value, what, "a number");
    }
    return JSValueToNumber(m_context, value.ref(), nullptr);
}

std::optional<bool> JavaScriptRuntime::readBool(const JSValue& value, const std::string& what)
{
    checkThread("JavaScriptRuntime::readBool");
    if (!value.isBool()) {
        return failRead(value, what, "a boolean");
    }
    return JSValueToBoolean(m_context, value.ref());
}

std::optional<std::string> JavaScriptRuntime::readString(const JSValue& value, const std::string& what)
{
    checkThread("JavaScriptRuntime::readString");
    if (!value.isString()) {
        return failRead(value, what, "a string");
    }
    // The value is already a string, so this conversion cannot throw.
    return toString(value);
}

// Functions and arrays count as objects here.
std::optional<JSValue> JavaScriptRuntime::readObject(const JSValue& value, const std::string& what)
{
    checkThread("JavaScriptRuntime::readObject");
    if (!value.isObject()) {
        return failRead(value, what, "an object");
    }
    return value;
}

std::optional<JSValue> JavaScriptRuntime::readFunction(const JSValue& value, const std::string& what)
{
    checkThread("JavaScriptRuntime::readFunction");
    if (!value.isFunction()) {
        return failRead(value, what, "a function");
    }
    return value;
}

std::nullopt_t JavaScriptRuntime::failRead(const JSValue& value, const std::string& what, const char* expected)
{
    // An exception already pending (a throwing getter that produced `value`) is the one to report.
    if (!hasPendingException())
        throwTypeError(what + " must be " + expected + ", not " + value.typeName());
    return std::nullopt;
}

JSValue JavaScriptRuntime::throwError(const std::string& message)
{
    return throwValue(createError(message));
}

JSValue JavaScriptRuntime::throwTypeError(const std::string& message)
{
    return throwValue(createTypeError(message));
}

JSValue JavaScriptRuntime::throwValue(const JSValue& exception)
{
    checkThread("JavaScriptRuntime::throwValue");
    // Protected so it survives until invokeHostFunction hands it to the engine; a second throw
    // before then replaces the first.
    m_pendingException = protect(exception);
    // Returns undefined so that a host function can write `return runtime.throwTypeError(...)`.
    return {};
}

bool JavaScriptRuntime::hasPendingException() const
{
    checkThread("JavaScriptRuntime::hasPendingException");
    return !m_pendingException.isEmpty();
}

std::optional<JSException> JavaScriptRuntime::takePendingException()
{
    checkThread("JavaScriptRuntime::takePendingException");
    if (m_pendingException.isEmpty())
        return std::nullopt;
    // Cleared before converting, so exceptionFrom's conversions start with nothing pending.
    const auto thrown = std::exchange(m_pendingException, {});
    return exceptionFrom(raw(thrown.get()));
}

ProtectedJSValue JavaScriptRuntime::protect(const JSValue& value)
{
    checkThread("JavaScriptRuntime::protect");
    // m_alive goes with each protected value, which lets it know when the context is gone.
    return ProtectedJSValue::make(m_context, raw(value), m_alive, m_queue);
}

void JavaScriptRuntime::reportException(const JSException& exception)
{
    checkThread("JavaScriptRuntime::reportException");
    // Writes "Uncaught " followed by the exception's description to the error output.
    Console::writeErrorLine("Uncaught " + exception.description());
}

void JavaScriptRuntime::collectGarbage()
{
    checkThread("JavaScriptRuntime::collectGarbage");
    // Runs a full collection synchronously, through the engine entry point declared near the top.
    JSSynchronousGarbageCollectForDebugging(m_context);
}
