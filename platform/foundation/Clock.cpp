#include "platform/foundation/Clock.h"

#include <chrono>
#include <mutex>

namespace {

std::mutex& clockMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<Clock>& clockSlot()
{
    // Never destroyed: background threads may read the clock during exit.
    static auto* slot = new std::shared_ptr<Clock>(std::make_shared<RealClock>());
    return *slot;
}

} // namespace

Clock& Clock::current()
{
    return *currentShared();
}

std::shared_ptr<Clock> Clock::currentShared()
{
    std::lock_guard lock(clockMutex());
    return clockSlot();
}

void Clock::setCurrent(std::shared_ptr<Clock> clock)
{
    std::lock_guard lock(clockMutex());
    clockSlot() = std::move(clock);
}

double RealClock::now() const
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double RealClock::wallTime() const
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

VirtualClock::VirtualClock(double start, double wallEpoch)
    : m_epoch(wallEpoch)
    , m_time(start)
{
}

double VirtualClock::now() const
{
    return m_time.load();
}

double VirtualClock::wallTime() const
{
    return m_epoch + m_time.load();
}

void VirtualClock::set(double time)
{
    m_time.store(time);
}

double mediaTime()
{
    return Clock::currentShared()->now();
}

double wallTime()
{
    return Clock::currentShared()->wallTime();
}
