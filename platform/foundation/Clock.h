#pragma once

#include <atomic>
#include <memory>

// The one clock of the process. Media time (monotonic seconds), wall time
// (seconds since 1970), dispatch deadlines, timer fire dates and animation
// progress all read it; nothing else reads the system clocks.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
    virtual double wallTime() const = 0;
    virtual bool isVirtual() const = 0;

    static Clock& current();
    static std::shared_ptr<Clock> currentShared();
    static void setCurrent(std::shared_ptr<Clock> clock);
};

class RealClock final : public Clock {
public:
    double now() const override;
    double wallTime() const override;
    bool isVirtual() const override { return false; }
};

// Moves only when told to. Wall time is a fixed epoch plus the virtual time.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(double start = 0.0, double wallEpoch = 1'790'000'000.0);
    double now() const override;
    double wallTime() const override;
    bool isVirtual() const override { return true; }
    void set(double time);

private:
    double m_epoch;
    std::atomic<double> m_time;
};

// CACurrentMediaTime and the current date, both from the injected clock.
double mediaTime();
double wallTime();
