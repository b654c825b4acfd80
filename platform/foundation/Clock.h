#pragma once

#include "platform/foundation/Time.h"

#include <atomic>
#include <memory>

// The one clock of the process, owned by the environment. Media time, wall
// time, dispatch deadlines, timer fire dates and animation progress all read
// it; nothing else reads the system clocks.
class Clock {
public:
    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
    // Seconds since 1970, as the current date gives them.
    virtual double wallTime() const = 0;
    virtual bool isVirtual() const = 0;

    // The current environment's clock.
    static Clock& current();
};

class RealClock final : public Clock {
public:
    TimePoint now() const override;
    double wallTime() const override;
    bool isVirtual() const override { return false; }
};

// Moves only when told to. Wall time is a fixed epoch plus the virtual time.
class VirtualClock final : public Clock {
public:
    static constexpr double kDefaultWallEpoch = 1'790'000'000.0;

    explicit VirtualClock(TimePoint start = TimePoint {}, double wallEpoch = kDefaultWallEpoch);
    TimePoint now() const override;
    double wallTime() const override;
    bool isVirtual() const override { return true; }
    void set(TimePoint time);

private:
    double m_epoch;
    std::atomic<int64_t> m_nanoseconds;
};

// CACurrentMediaTime and the current date, both from the injected clock.
double mediaTime();
double wallTime();
