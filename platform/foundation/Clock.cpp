#include "platform/foundation/Clock.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/Fatal.h"

#include <chrono>
#include <cmath>
#include <limits>

Duration durationFromSeconds(double seconds, Rounding rounding)
{
    if (std::isnan(seconds))
        fatal("a time interval is not a number");
    constexpr double kLimit = static_cast<double>(std::numeric_limits<int64_t>::max());
    const double nanoseconds = rounding == Rounding::Up ? std::ceil(seconds * 1e9) : std::round(seconds * 1e9);
    if (nanoseconds >= kLimit)
        return Duration::max();
    if (nanoseconds <= -kLimit)
        return Duration::min();
    return Duration(static_cast<int64_t>(nanoseconds));
}

double toSeconds(Duration duration)
{
    // Whole seconds and the remainder apart, so that times far from zero keep
    // their nanoseconds as well as a double can.
    const auto whole = duration.count() / 1'000'000'000;
    const auto rest = duration.count() % 1'000'000'000;
    return static_cast<double>(whole) + static_cast<double>(rest) / 1e9;
}

double toSeconds(TimePoint time)
{
    return toSeconds(time.time_since_epoch());
}

TimePoint saturatingAdd(TimePoint time, Duration delta)
{
    int64_t sum = 0;
    if (__builtin_add_overflow(time.time_since_epoch().count(), delta.count(), &sum))
        return delta.count() > 0 ? kNever : TimePoint::min();
    return TimePoint(Duration(sum));
}

bool isFiniteNonNegative(double seconds)
{
    return std::isfinite(seconds) && seconds >= 0;
}

MediaClock::time_point MediaClock::now()
{
    return Clock::current().now();
}

Clock& Clock::current()
{
    return Environment::current().clock();
}

TimePoint RealClock::now() const
{
    using namespace std::chrono;
    return TimePoint(duration_cast<Duration>(steady_clock::now().time_since_epoch()));
}

double RealClock::wallTime() const
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

VirtualClock::VirtualClock(TimePoint start, double wallEpoch)
    : m_epoch(wallEpoch)
    , m_nanoseconds(start.time_since_epoch().count())
{
}

TimePoint VirtualClock::now() const
{
    return TimePoint(Duration(m_nanoseconds.load()));
}

double VirtualClock::wallTime() const
{
    return m_epoch + toSeconds(now());
}

void VirtualClock::set(TimePoint time)
{
    m_nanoseconds.store(time.time_since_epoch().count());
}

double mediaTime()
{
    return toSeconds(Clock::current().now());
}

double wallTime()
{
    return Clock::current().wallTime();
}
