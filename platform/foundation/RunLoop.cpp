/*
 * Drives the main queue turn by turn, delivers frame callbacks at fixed sixtieths of clock time,
 * and schedules timer fires as blocks at clock deadlines on the main queue. Frame tokens are held
 * weakly, so a callback lives only as long as its caller's token. A single pending frame block
 * keeps delivery going while any token remains, and a timer's pending block holds the timer
 * strongly until it fires or is invalidated.
 */
#include "platform/foundation/RunLoop.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/Fatal.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int64_t kNanosecondsPerSecond = 1'000'000'000;

} // namespace

RunLoop& RunLoop::main()
{
    return Environment::current().mainRunLoop();
}

void RunLoop::run()
{
    assertMainThread("RunLoop::run");
    m_running = true;
    for (;;) {
        const size_t ran = dispatch::runMainQueueTurn();
        if (m_stopRequested.load())
            break;
        if (ran == 0)
            dispatch::waitForMainQueue();
    }
    // Clearing the request lets a later run() start again; a stop() made before run() ends the
    // first turn.
    m_stopRequested = false;
    m_running = false;
}

void RunLoop::stop()
{
    m_stopRequested = true;
    dispatch::wakeMainQueue();
}

void RunLoop::addTimer(const std::shared_ptr<NSTimer>& timer, Mode)
{
    if (!timer->m_armed)
        timer->arm();
}

TimePoint RunLoop::frameTime(int64_t frame)
{
    // The product is taken in 128 bits so that a large frame cannot overflow. Frame 1 gives 1e9 /
    // 60 = 16666666 ns, and any result at or past kNever saturates to it.
    const __int128 nanoseconds = static_cast<__int128>(frame) * kNanosecondsPerSecond / kFramesPerSecond;
    if (nanoseconds >= static_cast<__int128>(kNever.time_since_epoch().count()))
        return kNever;
    return TimePoint(Duration(static_cast<int64_t>(nanoseconds)));
}

int64_t RunLoop::frameAfter(TimePoint time)
{
    // The smallest n with floor(n * 1e9 / 60) > t, that is n * 1e9 >= (t + 1) * 60.
    const __int128 scaled = (static_cast<__int128>(time.time_since_epoch().count()) + 1) * kFramesPerSecond;
    // This rounds up. For t = 16666666 ns, (t + 1) · 60 = 1000000020, which gives frame 2: frame 1
    // falls exactly at t and so is not after it. Negative times clamp to frame 0.
    auto frame = static_cast<int64_t>((scaled + kNanosecondsPerSecond - 1) / kNanosecondsPerSecond);
    return std::max<int64_t>(frame, 0);
}

std::shared_ptr<RunLoop::FrameToken> RunLoop::addFrameCallback(FrameCallback callback)
{
    auto token = std::make_shared<FrameToken>(std::move(callback));
    std::lock_guard lock(m_mutex);
    m_frameTokens.push_back(token);
    if (!m_frameScheduled) {
        m_frameScheduled = true;
        scheduleNextFrame();
    }
    return token;
}

void RunLoop::scheduleNextFrame()
{
    // Called with m_mutex held. Taking at least m_lastFrame + 1 means no frame is delivered twice,
    // and frames whose time has already passed are skipped.
    const int64_t frame = std::max(m_lastFrame + 1, frameAfter(Clock::current().now()));
    // The run loop belongs to the environment, which outlives its main queue's blocks.
    DispatchQueue::main()->at(frameTime(frame), [this, frame] { deliverFrame(frame); });
}

void RunLoop::deliverFrame(int64_t frame)
{
    // Strong references are taken under the lock and the callbacks run after it is released, so a
    // callback may add callbacks without deadlocking.
    std::vector<std::shared_ptr<FrameToken>> live;
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_frameTokens, [](const auto& weak) {
            auto token = weak.lock();
            return !token || !token->m_valid.load();
        });
        for (auto& weak : m_frameTokens)
            if (auto token = weak.lock())
                live.push_back(std::move(token));
        m_lastFrame = frame;
    }
    // In seconds as a display reports them: the frame's exact sixtieth.
    const double timestamp = static_cast<double>(frame) / kFramesPerSecond;
    const double target = static_cast<double>(frame + 1) / kFramesPerSecond;
    for (auto& token : live)
        if (token->m_valid.load())
            token->m_callback(timestamp, target);
    // Dropping the strong references first lets the sweep below see tokens released during the
    // callbacks as expired.
    live.clear();

    std::lock_guard lock(m_mutex);
    std::erase_if(m_frameTokens, [](const auto& weak) { return weak.expired(); });
    // With no tokens left, no frame is scheduled; the next addFrameCallback starts delivery again.
    if (m_frameTokens.empty()) {
        m_frameScheduled = false;
        return;
    }
    scheduleNextFrame();
}

std::shared_ptr<NSTimer> NSTimer::create(double interval, Repeats repeats, Block block)
{
    return std::make_shared<NSTimer>(interval, repeats, std::move(block));
}

std::shared_ptr<NSTimer> NSTimer::scheduledTimer(double interval, Repeats repeats, Block block)
{
    auto timer = create(interval, repeats, std::move(block));
    RunLoop::main().addTimer(timer);
    return timer;
}

namespace {

// As on the platform, a non-positive interval is taken as 0.1 ms.
double acceptedInterval(double seconds)
{
    if (std::isnan(seconds))
        fatal("a time interval is not a number");
    return seconds > 0 ? seconds : 0.0001;
}

} // namespace

NSTimer::NSTimer(double interval, Repeats repeats, Block block)
    : m_timeInterval(acceptedInterval(interval))
    , m_interval(m_timeInterval)
    , m_repeats(repeats)
    , m_block(std::move(block))
{
}

TimePoint NSTimer::fireTime(int64_t count) const
{
    return saturatingAdd(m_start, m_interval.times(count));
}

double NSTimer::fireDate() const
{
    return toSeconds(fireTime(m_nextFire));
}

void NSTimer::arm()
{
    if (!isValid())
        return;
    if (!m_armed) {
        m_armed = true;
        // The start is taken on the first arming only; later arms keep it, so every fire date
        // stays a whole number of intervals from it.
        m_start = Clock::current().now();
    }
    // The pending item holds the timer strongly: the run loop retains a valid timer.
    auto self = shared_from_this();
    auto item = DispatchWorkItem::create([self] { self->fireScheduled(); });
    // Kept so that invalidate() can cancel the block before it runs.
    m_pending = item;
    DispatchQueue::main()->at(fireTime(m_nextFire), [item] { item->perform(); });
}

void NSTimer::fireScheduled()
{
    if (!isValid())
        return;
    auto self = shared_from_this(); // the block may drop the last outside reference
    auto block = m_block; // the block may invalidate, which releases m_block
    block(*this);
    if (!isValid())
        return;
    if (m_repeats == Repeats::No) {
        invalidate();
        return;
    }
    // The next fire date after now, keeping the phase.
    const TimePoint now = Clock::current().now();
    const int64_t elapsed = m_interval.countIn(now - m_start);
    // With a 1 s interval, fire 1 run late once 3 intervals have elapsed sets the next fire to 4,
    // skipping 2 and 3; the max keeps it from moving back.
    m_nextFire = std::max(m_nextFire, elapsed) + 1;
    arm();
}

void NSTimer::fire()
{
    if (!isValid())
        return;
    auto self = shared_from_this();
    auto block = m_block;
    block(*this);
    // m_nextFire is left alone, so a repeating timer keeps its schedule.
    if (m_repeats == Repeats::No)
        invalidate();
}

void NSTimer::invalidate()
{
    m_valid = false;
    if (auto pending = std::exchange(m_pending, nullptr))
        pending->cancel();
    // Releasing the block breaks any cycle between the timer and its owner.
    m_block = nullptr;
}
