#include "platform/foundation/Environment.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Fatal.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"

#include <atomic>

namespace {

std::atomic<Environment*> s_current { nullptr };

std::shared_ptr<Environment>& installedSlot()
{
    // Never destroyed: queue threads may still read it while the process exits.
    static auto* slot = new std::shared_ptr<Environment>;
    return *slot;
}

std::mutex& installMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

} // namespace

std::shared_ptr<Environment> Environment::create(std::shared_ptr<Clock> clock)
{
    return std::make_shared<Environment>(std::move(clock));
}

Environment::Environment(std::shared_ptr<Clock> clock)
    : m_clock(std::move(clock))
    , m_dispatch(dispatch::makeRuntime(m_clock))
    , m_mainQueue(std::make_shared<DispatchQueue>(DispatchQueue::Kind::Main, "com.apple.main-thread", m_dispatch))
    , m_globalQueue(std::make_shared<DispatchQueue>(DispatchQueue::Kind::Concurrent, "com.apple.root.default-qos", m_dispatch))
    , m_settings(std::make_unique<Settings>())
    , m_notificationCenter(std::make_unique<NSNotificationCenter>())
    , m_runLoop(std::make_unique<RunLoop>())
{
}

Environment::~Environment()
{
    releaseSharedObjects();
    dispatch::shutDown(*m_dispatch);
}

Environment& Environment::current()
{
    auto* environment = s_current.load(std::memory_order_acquire);
    if (!environment)
        fatal("no environment is installed");
    return *environment;
}

bool Environment::isInstalled()
{
    return s_current.load(std::memory_order_acquire) != nullptr;
}

std::shared_ptr<Environment> Environment::install(std::shared_ptr<Environment> environment)
{
    std::lock_guard lock(installMutex());
    s_current.store(environment.get(), std::memory_order_release);
    return std::exchange(installedSlot(), std::move(environment));
}

void Environment::releaseSharedObjects()
{
    // A destructor may ask for a shared object again; what it makes is released too.
    for (;;) {
        std::vector<std::pair<std::type_index, std::shared_ptr<void>>> objects;
        {
            std::lock_guard lock(m_sharedMutex);
            objects.swap(m_shared);
        }
        if (objects.empty())
            return;
        while (!objects.empty())
            objects.pop_back();
    }
}
