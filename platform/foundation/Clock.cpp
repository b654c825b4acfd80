/*
 * Converts between seconds held as doubles and the integer nanosecond counts of Duration and
 * TimePoint, saturating rather than overflowing. Time is read through the one injected Clock:
 * either the steady and system clocks, or a VirtualClock that moves only through set(). Period
 * stores a repeating interval as nanoseconds in 64.64 fixed point, together with the double's own
 * rounding error. times() and countIn() then multiply and divide it exactly in 128-bit arithmetic.
 */
#include "platform/foundation/Clock.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/Fatal.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

Duration durationFromSeconds(double seconds, Rounding rounding)
{
    if (std::isnan(seconds))
        fatal("a time interval is not a number");
    // Int64 max rounds up to 2^63 as a double, so the >= test catches every product that no longer
    // fits. For example, 1e10 seconds gives 1e19 nanoseconds and saturates to Duration::max().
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
    // The remainder keeps the sign of the count: -1.5 s is -1 whole second plus -500000000
    // nanoseconds, which sum to -1.5.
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
    // An overflow can only go past the end in the direction of delta's sign, so a positive delta
    // saturates to kNever and a negative one to the earliest time point.
    if (__builtin_add_overflow(time.time_since_epoch().count(), delta.count(), &sum))
        return delta.count() > 0 ? kNever : TimePoint::min();
    return TimePoint(Duration(sum));
}

namespace {

using Fixed = unsigned __int128;
constexpr int kFractionBits = 64;
constexpr Fixed kHalfNanosecond = Fixed(1) << (kFractionBits - 1);
constexpr uint64_t kNanosecondsPerSecond = 1'000'000'000;

// value × 2^shift, rounded to the nearest; nullopt past 2^127.
std::optional<Fixed> shifted(Fixed value, int shift)
{
    if (shift >= 0) {
        if (shift >= 127 || value > (Fixed(1) << (127 - shift)))
            return std::nullopt;
        return value << shift;
    }
    if (-shift >= 128)
        return Fixed(0);
    const Fixed half = Fixed(1) << (-shift - 1);
    // The low -shift bits are the dropped fraction, and half or more rounds up: 5 shifted by -1 is
    // 2, plus 1 for the dropped bit, giving 3.
    return (value >> -shift) + ((value & ((half << 1) - 1)) >= half ? 1 : 0);
}

} // namespace

Period::Period(double seconds)
{
    if (std::isnan(seconds) || !(seconds > 0))
        fatal("a repeating interval is not a positive number");
    if (std::isinf(seconds)) {
        m_endless = true;
        return;
    }
    // seconds = mantissa × 2^(exponent - 53), the mantissa a whole number below 2^53.
    int exponent = 0;
    const double fraction = std::frexp(seconds, &exponent);
    const auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
    // The shift makes the result nanoseconds with 64 fraction bits. For 1.0, frexp gives 0.5 ×
    // 2^1, so the mantissa is 2^52, the shift is 1 - 53 + 64 = 12, and the result is exactly 10^9
    // × 2^64.
    const auto fixed = shifted(Fixed(mantissa) * kNanosecondsPerSecond, exponent - 53 + kFractionBits);
    if (!fixed || (*fixed >> kFractionBits) >= static_cast<Fixed>(std::numeric_limits<int64_t>::max())) {
        m_endless = true;
        return;
    }
    // At least one fraction unit, so countIn() never divides by zero.
    m_fixed = std::max<Fixed>(*fixed, 1);
    // Half a unit in the last place of the double, in the same fixed point, capped at half a
    // nanosecond. For 1.0 this is 2^-53 s, about 1.1e-7 ns.
    m_slack = std::min(shifted(kNanosecondsPerSecond, exponent - 54 + kFractionBits).value_or(kHalfNanosecond), kHalfNanosecond);
}

Duration Period::times(int64_t n) const
{
    if (m_endless)
        return Duration::max();
    if (n <= 0)
        return Duration::zero();
    // (whole + fraction / 2^64) × n, in two products that fit 128 bits.
    const auto count = static_cast<Fixed>(n);
    const Fixed whole = count * (m_fixed >> kFractionBits);
    const Fixed fractions = count * static_cast<uint64_t>(m_fixed);
    Fixed nanoseconds = whole + (fractions >> kFractionBits);
    Fixed below = static_cast<uint64_t>(fractions);
    const Fixed slack = std::min(count * m_slack, kHalfNanosecond);
    // The result is the exact product less its accumulated slack, rounded up. A 0.1 s double is
    // 100000000.0000000056 ns, so ten periods are 1000000000.000000056 ns. That fraction is below
    // the slack of 10 × 6.9e-9 ns, so a nanosecond is borrowed here and the round-up below gives
    // exactly 1000000000 ns rather than one more.
    if (below < slack) {
        nanoseconds -= nanoseconds > 0 ? 1 : 0;
        below += Fixed(1) << kFractionBits;
    }
    below -= slack;
    nanoseconds += below > 0 ? 1 : 0;
    if (nanoseconds >= static_cast<Fixed>(std::numeric_limits<int64_t>::max()))
        return Duration::max();
    return Duration(static_cast<int64_t>(nanoseconds));
}

int64_t Period::countIn(Duration elapsed) const
{
    if (m_endless || elapsed <= Duration::zero())
        return 0;
    // Counts whole periods in elapsed, rounded down. Elapsed is below 2^63, so shifting it by 64
    // bits stays within 128. For 250 ms and a 0.1 s period the result is 2.
    const Fixed count = (static_cast<Fixed>(elapsed.count()) << kFractionBits) / m_fixed;
    constexpr int64_t kMost = std::numeric_limits<int64_t>::max() - 1; // one more still counts
    return count >= static_cast<Fixed>(kMost) ? kMost : static_cast<int64_t>(count);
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
