#pragma once

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Time.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class NSTimer;

// The main run loop, one per environment. Each turn runs the main-queue
// blocks queued when the turn began, then due timers and the frame, then
// looks at its stop request, so a stop is obeyed within one turn however busy
// the queue is. Timers are all scheduled in the common modes; frames come at
// exactly 60 per second of clock time. In tests the test environment drives
// the queue instead of run().
class RunLoop {
public:
    static constexpr int kFramesPerSecond = 60;
    // The modes a timer is added for. No tracking mode ever runs here, so a
    // timer fires alike in either.
    enum class Mode { Default, Common };

    // The current environment's main run loop.
    static RunLoop& main();

    // Runs until stop() is called. Main thread only.
    void run();
    void stop();
    bool isRunning() const { return m_running.load(); }

    // Schedules the timer once: adding a timer that is already scheduled (in
    // any mode) changes nothing.
    void addTimer(const std::shared_ptr<NSTimer>& timer, Mode mode = Mode::Default);

    // Frame n falls at n / 60 s of clock time, rounded down to the nanosecond.
    static TimePoint frameTime(int64_t frame);
    // The first frame after `time`.
    static int64_t frameAfter(TimePoint time);

    // A frame callback, called on the main thread with the frame's timestamp
    // and the next frame's, in seconds of media time. The callback is dropped
    // when the token is released.
    using FrameCallback = std::function<void(double timestamp, double targetTimestamp)>;
    class FrameToken;
    std::shared_ptr<FrameToken> addFrameCallback(FrameCallback callback);

private:
    void scheduleNextFrame();
    void deliverFrame(int64_t frame);

    std::atomic<bool> m_running { false };
    std::atomic<bool> m_stopRequested { false };
    std::mutex m_mutex;
    std::vector<std::weak_ptr<FrameToken>> m_frameTokens;
    bool m_frameScheduled = false;
    int64_t m_lastFrame = -1;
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
// timer. The n-th fire date is the start plus n intervals, exactly; fire
// dates missed while the main thread was busy are skipped, not replayed.
class NSTimer : public std::enable_shared_from_this<NSTimer> {
public:
    enum class Repeats { No, Yes };
    using Block = std::function<void(NSTimer&)>;

    // `interval` in seconds, as the platform takes it; each fire date is
    // rounded once (Period); a non-positive one is taken as 0.1 ms, an
    // infinite one never comes.
    static std::shared_ptr<NSTimer> create(double interval, Repeats repeats, Block block);
    // Creates the timer and adds it to the main run loop.
    static std::shared_ptr<NSTimer> scheduledTimer(double interval, Repeats repeats, Block block);
    NSTimer(double interval, Repeats repeats, Block block);

    void invalidate();
    bool isValid() const { return m_valid.load(); }
    double timeInterval() const { return m_timeInterval; }
    // Seconds of media time of the next fire.
    double fireDate() const;
    // Fires now without changing the schedule (a one-shot timer is invalidated).
    void fire();

private:
    friend class RunLoop;
    void arm();
    void fireScheduled();
    TimePoint fireTime(int64_t count) const;

    double m_timeInterval;
    Period m_interval;
    Repeats m_repeats;
    Block m_block;
    std::atomic<bool> m_valid { true };
    bool m_armed = false;
    TimePoint m_start;
    // Which fire comes next: the first is at m_start + m_interval.
    int64_t m_nextFire = 1;
    std::shared_ptr<DispatchWorkItem> m_pending;
};
