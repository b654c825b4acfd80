/*
 * Backs the JavaScript timer globals for one runtime. `install` defines setTimeout, setInterval,
 * clearTimeout and clearInterval as host functions that reach this object through a weak pointer.
 * `set` checks the callback and delay, protects them, stores a Timer under a new id and queues
 * `fire` for its deadline. `fire` reschedules a repeating timer or erases a one-shot one before
 * calling back, so a callback may clear its own timer. `m_nesting` holds the running timer's
 * level, and deeper levels get a minimum delay.
 */
#include "framework/JavaScriptTimers.h"

#include "framework/JavaScriptRuntime.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/WeakBind.h"

#include <algorithm>
#include <cmath>
#include <utility>

JavaScriptTimers::JavaScriptTimers(std::weak_ptr<JavaScriptRuntime> runtime, std::shared_ptr<DispatchQueue> queue)
    : m_runtime(std::move(runtime))
    , m_queue(std::move(queue))
{
}

void JavaScriptTimers::install(JavaScriptRuntime& runtime)
{
    // The language's own ToNumber, which throws for a BigInt where JSValueToNumber converts it.
    JSStringRef parameter = JSStringCreateWithUTF8CString("value");
    JSStringRef body = JSStringCreateWithUTF8CString("return +value;");
    m_toNumber = runtime.protect(JSValue(runtime.context(), JSObjectMakeFunction(runtime.context(), nullptr, 1, &parameter, body, nullptr, 1, nullptr)));
    JSStringRelease(body);
    JSStringRelease(parameter);

    std::weak_ptr<JavaScriptTimers> weakThis = weak_from_this();
    // These helpers capture `runtime` by reference and run only during install; the host functions
    // they make hold only `weakThis`, so once this object is gone each global returns undefined.
    auto setter = [&](const char* name, Repeats repeats) {
        runtime.setGlobalProperty(name, runtime.createFunction(name, 2, [weakThis, repeats, name](JavaScriptRuntime& runtime, const JSValue&, std::span<const JSValue> arguments) -> JSValue {
            auto timers = weakThis.lock();
            if (!timers)
                return {};
            return timers->set(runtime, arguments, repeats, name);
        }));
    };
    auto clearer = [&](const char* name) {
        runtime.setGlobalProperty(name, runtime.createFunction(name, 1, [weakThis](JavaScriptRuntime& runtime, const JSValue&, std::span<const JSValue> arguments) -> JSValue {
            auto timers = weakThis.lock();
            if (!timers)
                return {};
            timers->clear(runtime, argumentAt(arguments, 0));
            return {};
        }));
    };
    setter("setTimeout", Repeats::No);
    setter("setInterval", Repeats::Yes);
    clearer("clearTimeout");
    clearer("clearInterval");
}

JSValue JavaScriptTimers::set(JavaScriptRuntime& runtime, std::span<const JSValue> arguments, Repeats repeats, const char* name)
{
    // On failure a TypeError is already pending, so returning undefined throws it into the caller.
    auto callback = runtime.readFunction(argumentAt(arguments, 0), std::string("the callback of ") + name);
    if (!callback)
        return {};
    int32_t milliseconds = 0;
    // A missing or undefined delay means zero and skips the conversion.
    if (const auto delay = argumentAt(arguments, 1); !delay.isUndefined()) {
        auto read = readDelay(runtime, delay);
        if (!read)
            return {};
        milliseconds = *read;
    }

    // One level deeper than the timer callback now running, if any, so timers set from a timer's
    // callback count as nested.
    Timer timer { runtime.protect(*callback), {}, repeats, std::chrono::milliseconds(milliseconds), {}, m_nesting + 1 };
    for (size_t i = 2; i < arguments.size(); ++i)
        timer.arguments.push_back(runtime.protect(arguments[i]));
    // Saturating so a huge delay cannot overflow the deadline.
    timer.deadline = saturatingAdd(Clock::current().now(), clampedDelay(timer.delay, timer.nesting));

    const int id = m_nextId++;
    const TimePoint deadline = timer.deadline;
    m_timers.emplace(id, std::move(timer));
    schedule(id, deadline);
    return runtime.number(id);
}

std::optional<int32_t> JavaScriptTimers::readDelay(JavaScriptRuntime& runtime, const JSValue& delay)
{
    const auto context = runtime.context();
    JSValueRef argument = delay.ref();
    JSValueRef exception = nullptr;
    JSValueRef number = JSObjectCallAsFunction(context, m_toNumber.get().object(), nullptr, 1, &argument, &exception);
    if (exception) {
        runtime.throwValue(JSValue(context, exception));
        return std::nullopt;
    }
    // ToInt32 wraps and maps NaN to 0, so 4294967297 becomes 1; the max turns negatives like -5
    // into 0.
    return std::max(JSValueToInt32(context, number, nullptr), 0);
}

void JavaScriptTimers::clear(JavaScriptRuntime&, const JSValue& id)
{
    if (!id.isNumber())
        return;
    const double number = JSValueToNumber(id.context(), id.ref(), nullptr);
    // Ids like 2.5, 0 or ones never handed out are ignored silently.
    if (number != std::floor(number) || number < 1 || number >= m_nextId)
        return;
    m_timers.erase(static_cast<int>(number));
}

Duration JavaScriptTimers::clampedDelay(Duration delay, int nesting) const
{
    // Past the nesting limit a delay of 0 becomes kMinimumNestedDelay; shallower timers keep their
    // own delay.
    if (nesting > kMaximumUnclampedNesting)
        return std::max(delay, kMinimumNestedDelay);
    return delay;
}

void JavaScriptTimers::schedule(int id, TimePoint deadline)
{
    // The queued call is bound through `weak_from_this()` and carries only the id.
    m_queue->at(deadline, weakBind(weak_from_this(), &JavaScriptTimers::fire, id));
}

void JavaScriptTimers::fire(int id)
{
    auto runtime = m_runtime.lock();
    if (!runtime)
        return;
    // A timer cleared after being queued leaves its queued fire with no entry, so it does nothing.
    auto found = m_timers.find(id);
    if (found == m_timers.end())
        return;

    // Copies share the protection; the entry may be cleared by the callback itself.
    auto callback = found->second.callback;
    auto storedArguments = found->second.arguments;
    const int nesting = found->second.nesting;
    if (found->second.repeats == Repeats::Yes) {
        auto& timer = found->second;
        timer.nesting += 1;
        // Clamped to now so a late interval fires once rather than catching up with a burst of
        // runs.
        timer.deadline = std::max(saturatingAdd(timer.deadline, clampedDelay(timer.delay, timer.nesting)), Clock::current().now());
        schedule(id, timer.deadline);
    } else {
        m_timers.erase(found);
    }

    // The protected copies keep these alive while they sit in a heap vector.
    std::vector<JSValue> arguments;
    arguments.reserve(storedArguments.size());
    for (const auto& argument : storedArguments)
        arguments.push_back(argument.get());

    // Set for the call so timers created inside inherit this level, then restored for any outer
    // caller.
    const int outerNesting = std::exchange(m_nesting, nesting);
    auto result = runtime->call(callback.get(), arguments);
    m_nesting = outerNesting;
    // A throwing callback is reported; a repeating timer is already rescheduled and keeps running.
    if (!result.ok())
        runtime->reportException(*result.exception);
}
