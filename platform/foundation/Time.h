#pragma once

#include <chrono>
#include <cstdint>

// Host time is kept in whole nanoseconds so that sums of intervals are exact:
// a repeating timer's n-th fire is start + n × interval, and 60 frames fall in
// every second. Seconds as a double appear only at the platform's own edges
// (NSTimeInterval, CACurrentMediaTime) and are converted there, checked.
using Duration = std::chrono::duration<int64_t, std::nano>;

// The injected clock's media time, as a std::chrono clock.
struct MediaClock {
    using rep = int64_t;
    using period = std::nano;
    using duration = Duration;
    using time_point = std::chrono::time_point<MediaClock, Duration>;
    static constexpr bool is_steady = true;
    static time_point now();
};

using TimePoint = MediaClock::time_point;

// A deadline past the clock's range: the block or timer never falls due.
inline constexpr TimePoint kNever = TimePoint::max();

// Seconds to nanoseconds, rounded to the nearest, or up where a deadline
// must not come before the time it stands for. Values past the range
// (infinities included) saturate; NaN is a programming error, since every
// edge that reads seconds from outside refuses it first.
enum class Rounding { Nearest, Up };
Duration durationFromSeconds(double seconds, Rounding rounding = Rounding::Nearest);
double toSeconds(Duration duration);
double toSeconds(TimePoint time);
// time + delta without overflow: a sum past the range is kNever.
TimePoint saturatingAdd(TimePoint time, Duration delta);
// Whether a number of seconds read from outside is one the host accepts.
bool isFiniteNonNegative(double seconds);

// A repeating interval, kept to 2^-64 ns so that its n-th multiple is rounded
// once to the nanosecond: a sum of n rounded intervals drifts (a third of a
// second rounded up fires only twice in a second). A multiple is rounded up,
// so that a fire never comes before its time, except where the product lies
// within the seconds' own precision of the nanosecond below, capped at half
// a nanosecond: 3 × 0.1 is 0.3 s to the double, not a nanosecond more.
class Period {
public:
    // `seconds` is positive and not NaN; one past the clock's range never ends.
    explicit Period(double seconds);

    // n periods; Duration::max() past the range.
    Duration times(int64_t n) const;
    // How many whole periods fit in `elapsed`, short of the int64 range.
    int64_t countIn(Duration elapsed) const;

private:
    unsigned __int128 m_fixed = 0; // nanoseconds × 2^64
    unsigned __int128 m_slack = 0; // half a unit in the last place of the seconds, likewise
    bool m_endless = false;
};
