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
