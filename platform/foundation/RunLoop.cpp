#include "platform/foundation/RunLoop.h"

#include "platform/foundation/Clock.h"

#include <algorithm>
#include <cmath>
#include <utility>

RunLoop& RunLoop::main()
{
    static auto* loop = new RunLoop; // outlives every static that may schedule on it
    return *loop;
}

void RunLoop::run()
{
    assertMainThread("RunLoop::run");
    m_running = true;
    while (!m_stopRequested.load()) {
        dispatch::drainMainQueue();
        if (m_stopRequested.load())
            break;
        dispatch::waitForMainQueue(1.0);
    }
    m_stopRequested = false;
    m_running = false;
}

void RunLoop::runFor(double seconds)
{
    DispatchQueue::main()->after(seconds, [this] { stop(); }); // the main run loop is never destroyed
    run();
}

void RunLoop::stop()
{
    m_stopRequested = true;
    dispatch::wakeMainQueue();
}

void RunLoop::addTimer(const std::shared_ptr<NSTimer>& timer)
{
    timer->arm();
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
    // Frame n falls at n / 60 s; computing it from the index keeps it free of drift.
    // The product can round just below a whole frame at a frame's own time:
    // the tolerance and the last frame keep a frame from being scheduled twice.
    const double now = mediaTime();
    auto frame = std::max(m_lastFrame + 1, static_cast<long long>(std::floor(now * kFramesPerSecond + 1e-6)) + 1);
    const unsigned generation = m_generation;
    DispatchQueue::main()->at(frame / kFramesPerSecond, [this, frame, generation] {
        // The main run loop is never destroyed.
        {
            std::lock_guard lock(m_mutex);
            if (generation != m_generation)
                return;
        }
        deliverFrame(frame);
    });
}

void RunLoop::deliverFrame(long long frame)
{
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
    }
    {
        std::lock_guard lock(m_mutex);
        m_lastFrame = frame;
    }
    const double timestamp = frame / kFramesPerSecond;
    for (auto& token : live)
        if (token->m_valid.load())
            token->m_callback(timestamp, (frame + 1) / kFramesPerSecond);
    live.clear();

    std::lock_guard lock(m_mutex);
    std::erase_if(m_frameTokens, [](const auto& weak) { return weak.expired(); });
    if (m_frameTokens.empty()) {
        m_frameScheduled = false;
        return;
    }
    scheduleNextFrame();
}

void RunLoop::reset()
{
    std::lock_guard lock(m_mutex);
    m_frameTokens.clear();
    m_frameScheduled = false;
    m_lastFrame = -1;
    ++m_generation;
    m_stopRequested = false;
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

NSTimer::NSTimer(double interval, Repeats repeats, Block block)
    : m_interval(interval)
    , m_repeats(repeats)
    , m_block(std::move(block))
{
    // As on the platform, a non-positive interval is taken as 0.1 ms.
    if (m_interval <= 0)
        m_interval = 0.0001;
}

void NSTimer::arm()
{
    if (!isValid())
        return;
    if (m_fireDate.load() == 0)
        m_fireDate = mediaTime() + m_interval;
    // The pending item holds the timer strongly: the run loop retains a valid timer.
    auto self = shared_from_this();
    auto item = DispatchWorkItem::create([self] { self->fireScheduled(); });
    m_pending = item;
    DispatchQueue::main()->at(m_fireDate.load(), [item] { item->perform(); });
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
    double next = m_fireDate.load() + m_interval;
    const double now = mediaTime();
    if (next <= now)
        next += std::ceil((now - next) / m_interval) * m_interval;
    if (next <= now)
        next += m_interval;
    m_fireDate = next;
    arm();
}

void NSTimer::fire()
{
    if (!isValid())
        return;
    auto self = shared_from_this();
    auto block = m_block;
    block(*this);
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
