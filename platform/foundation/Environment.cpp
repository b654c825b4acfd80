/*
 * Publishes one installed environment process-wide and gives each environment its lazily made
 * shared objects. The installed pointer is read lock-free through an atomic, while a
 * never-destroyed slot owns the environment. Shared objects are made under a recursive lock and
 * published to per-type atomic slots that shared() reads without locking. They are released newest
 * first, before the destructor shuts dispatch down.
 */
#include "platform/foundation/Environment.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Fatal.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"

#include <atomic>

namespace {

// Read lock-free by current() and isInstalled(); only install() writes it, under installMutex().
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
    // Null uninstalls, because get() then stores null; the previous owner is handed back, so it
    // lives on while the caller holds it.
    s_current.store(environment.get(), std::memory_order_release);
    return std::exchange(installedSlot(), std::move(environment));
}

size_t Environment::nextSlot()
{
    static std::atomic<size_t> next { 0 };
    // Slots 0 to 255 are valid; the 257th type to ask gets 256 and is fatal.
    const size_t slot = next.fetch_add(1);
    if (slot >= kMaximumSharedTypes)
        fatal("too many types of shared object");
    return slot;
}

std::shared_ptr<void> Environment::obtain(size_t slot, std::shared_ptr<void> (*make)())
{
    std::lock_guard lock(m_sharedMutex);
    if (m_owners[slot])
        return m_owners[slot];
    auto made = make();
    m_owners[slot] = made;
    m_made.push_back(slot);
    // Stored only after m_owners owns the object, so a lock-free reader in shared() never sees an
    // unowned pointer.
    m_slots[slot].store(made.get(), std::memory_order_release);
    return made;
}

void Environment::releaseSharedObjects()
{
    // A destructor may ask for a shared object again; what it makes is released too.
    for (;;) {
        std::vector<std::shared_ptr<void>> objects;
        {
            std::lock_guard lock(m_sharedMutex);
            for (size_t slot : m_made) {
                // Clearing the slot first sends later shared() calls into obtain() rather than to
                // an object about to be destroyed.
                m_slots[slot].store(nullptr, std::memory_order_release);
                objects.push_back(std::move(m_owners[slot]));
            }
            m_made.clear();
        }
        if (objects.empty())
            return;
        // Popping from the back destroys newest first, outside the lock, so a destructor calling
        // shared() makes a new object that the next pass releases.
        while (!objects.empty())
            objects.pop_back();
    }
}
