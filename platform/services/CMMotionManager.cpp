/*
 * Samples the simulated device's rotation rate on a repeating timer and posts each sample to the
 * caller's queue. A start stops any earlier updates, builds a fresh Updates record holding the
 * queue and the handler, and schedules the timer at the current interval. Each tick calls sample,
 * which queues a delivery that shares that record. A stop invalidates the timer and clears the
 * record's active flag, so deliveries still waiting on the queue do nothing. Setting up or
 * changing updates must happen on the main thread.
 */
#include "platform/services/CMMotionManager.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/WeakBind.h"

#include <atomic>
#include <cmath>

// What queued deliveries share with the manager: they run only while the
// updates they belong to are still on.
struct CMMotionManager::Updates {
    std::shared_ptr<DispatchQueue> queue;
    GyroHandler handler;
    // Written by stopGyroUpdates and read by deliveries when the queue runs them, not where it is
    // written; hence atomic.
    std::atomic<bool> active { true };
};

CMSimulatedDevice& CMSimulatedDevice::shared()
{
    return Environment::current().shared<CMSimulatedDevice>();
}

std::shared_ptr<CMMotionManager> CMMotionManager::create()
{
    assertMainThread("CMMotionManager::create");
    return std::make_shared<CMMotionManager>();
}

CMMotionManager::~CMMotionManager()
{
    stopGyroUpdates();
}

bool CMMotionManager::isGyroAvailable() const
{
    return Settings::shared().hasGyroscope;
}

void CMMotionManager::setGyroUpdateInterval(double seconds)
{
    assertMainThread("CMMotionManager::setGyroUpdateInterval");
    // The check is written so NaN fails it. For example, 0.001, NaN or infinity give 0.01, while
    // 0.25 stays 0.25.
    m_gyroUpdateInterval = std::isfinite(seconds) && seconds > kMinimumUpdateInterval ? seconds : kMinimumUpdateInterval;
}

void CMMotionManager::startGyroUpdatesToQueue(std::shared_ptr<DispatchQueue> queue, GyroHandler handler)
{
    assertMainThread("CMMotionManager::startGyroUpdatesToQueue");
    // Stopping comes before the checks, so a start without a gyroscope, a queue or a handler still
    // ends any earlier updates.
    stopGyroUpdates();
    if (!isGyroAvailable() || !queue || !handler)
        return;
    m_updates = std::make_shared<Updates>();
    m_updates->queue = std::move(queue);
    m_updates->handler = std::move(handler);
    // The timer reaches the manager only through weak_from_this, so it does not keep it alive.
    // This needs the manager to be owned by a shared_ptr, as create makes it.
    m_timer = NSTimer::scheduledTimer(m_gyroUpdateInterval, NSTimer::Repeats::Yes,
        weakBind(weak_from_this(), [](CMMotionManager& manager, NSTimer&) { manager.sample(); }));
}

void CMMotionManager::stopGyroUpdates()
{
    if (auto timer = std::exchange(m_timer, nullptr))
        timer->invalidate();
    if (auto updates = std::exchange(m_updates, nullptr))
        updates->active = false;
}

void CMMotionManager::sample()
{
    const CMGyroData data { CMSimulatedDevice::shared().rotationRate(), mediaTime() };
    // The delivery holds the Updates record rather than the manager, plus a copy of the sample
    // taken now; a later stop turns it into a no-op.
    m_updates->queue->async([updates = m_updates, data] {
        if (updates->active)
            updates->handler(data, std::nullopt);
    });
}
