#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

class DispatchQueue;
class NSTimer;

// Radians per second about each axis of the device.
struct CMRotationRate {
    double x = 0, y = 0, z = 0;
};

struct CMGyroData {
    CMRotationRate rotationRate;
    // Seconds of media time.
    double timestamp = 0;
};

// The device's motion as the outside world makes it: tests (or a
// simulation) set the rotation rate that gyroscope updates report. One per
// environment. Main thread.
class CMSimulatedDevice {
public:
    static CMSimulatedDevice& shared();

    CMRotationRate rotationRate() const { return m_rotationRate; }
    void setRotationRate(CMRotationRate rate) { m_rotationRate = rate; }

private:
    CMRotationRate m_rotationRate;
};

// Gyroscope updates, sampled from the simulated device every update interval
// of clock time and handed to the handler on the queue given at the start.
// The manager holds the handler, and nothing else of its caller; stopping or
// releasing the manager drops the handler and any update still queued.
// Whether there is a gyroscope is a setting. Main thread.
class CMMotionManager : public std::enable_shared_from_this<CMMotionManager> {
public:
    using GyroHandler = std::function<void(std::optional<CMGyroData> data, std::optional<std::string> error)>;

    static std::shared_ptr<CMMotionManager> create();
    ~CMMotionManager();

    bool isGyroAvailable() const;
    bool isGyroActive() const { return m_timer != nullptr; }
    // Seconds; 0.01 at first, and at least that: a smaller or non-finite
    // interval is taken as 0.01. A change applies from the next start.
    double gyroUpdateInterval() const { return m_gyroUpdateInterval; }
    void setGyroUpdateInterval(double seconds);

    // Replaces any updates already running. Nothing happens without a
    // gyroscope, a queue or a handler.
    void startGyroUpdatesToQueue(std::shared_ptr<DispatchQueue> queue, GyroHandler handler);
    void stopGyroUpdates();

    static constexpr double kMinimumUpdateInterval = 0.01;

private:
    struct Updates;
    void sample();

    double m_gyroUpdateInterval = kMinimumUpdateInterval;
    std::shared_ptr<NSTimer> m_timer;
    std::shared_ptr<Updates> m_updates;
};
