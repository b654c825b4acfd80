#pragma once

#include "framework/JSValue.h"
#include "platform/foundation/Time.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

class DispatchQueue;
class JavaScriptRuntime;

// setTimeout, clearTimeout, setInterval and clearInterval of one runtime,
// dispatched on the runtime's queue at deadlines on the host's clock. A timer
// fires only while it is still registered, so a cleared timer never fires.
// As in browsers, a delay is read as a signed 32-bit count of milliseconds
// (so 2^32 + 5 is 5 ms and 2^31 is negative, hence 0), and timers nested more
// than five deep run no sooner than 4 ms.
class JavaScriptTimers : public std::enable_shared_from_this<JavaScriptTimers> {
public:
    static constexpr Duration kMinimumNestedDelay = std::chrono::milliseconds(4);
    static constexpr int kMaximumUnclampedNesting = 5;

    JavaScriptTimers(std::weak_ptr<JavaScriptRuntime> runtime, std::shared_ptr<DispatchQueue> queue);

    // Defines the four functions on the runtime's global object.
    void install(JavaScriptRuntime& runtime);

private:
    enum class Repeats { No, Yes };

    struct Timer {
        ProtectedJSValue callback;
        std::vector<ProtectedJSValue> arguments;
        Repeats repeats;
        Duration delay;
        TimePoint deadline;
        int nesting;
    };

    JSValue set(JavaScriptRuntime& runtime, std::span<const JSValue> arguments, Repeats repeats, const char* name);
    // ToNumber (a BigInt throws a TypeError), then ToInt32 (modulo 2^32; NaN
    // and the infinities are 0), a negative count meaning 0; nullopt with the
    // exception pending.
    std::optional<int32_t> readDelay(JavaScriptRuntime& runtime, const JSValue& delay);
    void clear(JavaScriptRuntime& runtime, const JSValue& id);
    void schedule(int id, TimePoint deadline);
    void fire(int id);
    Duration clampedDelay(Duration delay, int nesting) const;

    std::weak_ptr<JavaScriptRuntime> m_runtime;
    std::shared_ptr<DispatchQueue> m_queue;
    ProtectedJSValue m_toNumber;
    std::map<int, Timer> m_timers;
    int m_nextId = 1;
    int m_nesting = 0;
};
