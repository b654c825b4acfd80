#pragma once

#include <memory>
#include <mutex>
#include <typeindex>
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
    template <class T>
    T& shared()
    {
        std::lock_guard lock(m_sharedMutex);
        for (auto& [type, object] : m_shared)
            if (type == std::type_index(typeid(T)))
                return *static_cast<T*>(object.get());
        auto made = std::make_shared<T>();
        m_shared.emplace_back(std::type_index(typeid(T)), made);
        return *made;
    }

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
    // Recursive: an object's constructor may ask for another shared object.
    std::recursive_mutex m_sharedMutex;
    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> m_shared;
};
