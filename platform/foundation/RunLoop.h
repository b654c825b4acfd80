#pragma once

#include "platform/foundation/Dispatch.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class NSTimer;

// The main run loop: drains the main queue on the main thread, fires timers
// (all scheduled in the common modes) and delivers a frame callback at 60
// frames per second to display links. In tests the test environment drives it.
class RunLoop {
public:
    static constexpr double kFramesPerSecond = 60.0;

    static RunLoop& main();

    // Runs until stop() is called. Main thread only.
    void run();
    // Runs until stop() is called or `seconds` of clock time have passed.
    void runFor(double seconds);
    void stop();
    bool isRunning() const { return m_running.load(); }

    void addTimer(const std::shared_ptr<NSTimer>& timer);

    // A frame callback, called on the main thread with the frame's timestamp
    // and the next frame's. Frames fall on whole multiples of 1/60 s of clock
    // time. The callback is dropped when the token is released.
    using FrameCallback = std::function<void(double timestamp, double targetTimestamp)>;
    class FrameToken;
    std::shared_ptr<FrameToken> addFrameCallback(FrameCallback callback);

    // Between tests: forgets frame callbacks and the stop request.
    void reset();

private:
    void scheduleNextFrame();
    void deliverFrame(long long frame);

    std::atomic<bool> m_running { false };
    std::atomic<bool> m_stopRequested { false };
    std::mutex m_mutex;
    std::vector<std::weak_ptr<FrameToken>> m_frameTokens;
    bool m_frameScheduled = false;
    long long m_lastFrame = -1;
    unsigned m_generation = 0;
};

class RunLoop::FrameToken {
public:
    explicit FrameToken(FrameCallback callback)
        : m_callback(std::move(callback))
    {
    }
    void invalidate() { m_valid.store(false); }

private:
    friend class RunLoop;
    FrameCallback m_callback;
    std::atomic<bool> m_valid { true };
};

// NSTimer: one-shot or repeating, fired on the main thread. While valid it is
// retained by the run loop it is scheduled on; the block is called with the
// timer. A repeating timer keeps its phase: fire dates are whole intervals
// after the first, and missed fire dates are skipped, not replayed.
class NSTimer : public std::enable_shared_from_this<NSTimer> {
public:
    enum class Repeats { No, Yes };
    using Block = std::function<void(NSTimer&)>;

    static std::shared_ptr<NSTimer> create(double interval, Repeats repeats, Block block);
    // Creates the timer and adds it to the main run loop.
    static std::shared_ptr<NSTimer> scheduledTimer(double interval, Repeats repeats, Block block);
    NSTimer(double interval, Repeats repeats, Block block);

    void invalidate();
    bool isValid() const { return m_valid.load(); }
    double timeInterval() const { return m_interval; }
    double fireDate() const { return m_fireDate.load(); }
    // Fires now without changing the schedule (a one-shot timer is invalidated).
    void fire();

private:
    friend class RunLoop;
    void arm();
    void fireScheduled();

    double m_interval;
    Repeats m_repeats;
    Block m_block;
    std::atomic<bool> m_valid { true };
    std::atomic<double> m_fireDate { 0 };
    std::shared_ptr<DispatchWorkItem> m_pending;
};
