#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class Clock;
class DispatchQueue;
class NSNotificationCenter;
class RunLoop;
struct DispatchRuntime;
struct Settings;

// Everything the process holds once: the clock, the main thread with its
// queue and run loop, the shared pool, the settings, the default notification
// centre, and the shared objects of the layers above (the application, the
// current bridge, the stand-ins' records). main() installs the real one for
// the life of the process; each test installs a fresh one and drops it, so
// nothing carries over from one test to the next.
//
// The thread that creates an environment is its main thread. Shared objects
// are made on first use and released, newest first, by releaseSharedObjects()
// or with the environment.
class Environment {
public:
    static std::shared_ptr<Environment> create(std::shared_ptr<Clock> clock);
    ~Environment();
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    // The installed environment; a programming error when there is none.
    static Environment& current();
    static bool isInstalled();
    // Installs `environment` (null uninstalls) and hands back the one it
    // replaces. The installed one is kept alive until it is replaced.
    static std::shared_ptr<Environment> install(std::shared_ptr<Environment> environment);

    Clock& clock() const { return *m_clock; }
    const std::shared_ptr<DispatchRuntime>& dispatchRuntime() const { return m_dispatch; }
    const std::shared_ptr<DispatchQueue>& mainQueue() const { return m_mainQueue; }
    const std::shared_ptr<DispatchQueue>& globalQueue() const { return m_globalQueue; }
    RunLoop& mainRunLoop() const { return *m_runLoop; }
    Settings& settings() const { return *m_settings; }
    NSNotificationCenter& notificationCenter() const { return *m_notificationCenter; }

    // The environment's one T, default-constructed on first use. Any thread.
    // A look-up once it exists is one load from T's slot, without a lock.
    template <class T>
    T& shared()
    {
        if (void* object = m_slots[slotOf<T>()].load(std::memory_order_acquire))
            return *static_cast<T*>(object);
        return *sharedObject<T>();
    }
    // The same object, for a caller that keeps it: it outlives its release
    // by releaseSharedObjects() while held.
    template <class T>
    std::shared_ptr<T> sharedObject()
    {
        return std::static_pointer_cast<T>(obtain(slotOf<T>(), [] { return std::static_pointer_cast<void>(std::make_shared<T>()); }));
    }

    // More types of shared object than this in one process is a programming error.
    static constexpr size_t kMaximumSharedTypes = 256;

    // Releases the shared objects, newest first. Main thread.
    void releaseSharedObjects();

    explicit Environment(std::shared_ptr<Clock> clock);

private:
    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<DispatchRuntime> m_dispatch;
    std::shared_ptr<DispatchQueue> m_mainQueue;
    std::shared_ptr<DispatchQueue> m_globalQueue;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<NSNotificationCenter> m_notificationCenter;
    std::unique_ptr<RunLoop> m_runLoop;
    // Every type of shared object has a slot of its own, numbered once per process.
    static size_t nextSlot();
    template <class T>
    static size_t slotOf()
    {
        static const size_t slot = nextSlot();
        return slot;
    }
    std::shared_ptr<void> obtain(size_t slot, std::shared_ptr<void> (*make)());

    std::array<std::atomic<void*>, kMaximumSharedTypes> m_slots {};
    // Recursive: an object's constructor may ask for another shared object.
    std::recursive_mutex m_sharedMutex;
    std::array<std::shared_ptr<void>, kMaximumSharedTypes> m_owners;
    // Slots in the order their objects were made, for releasing newest first.
    std::vector<size_t> m_made;
};
