/*
 * Tests of DispatchQueue and RunLoop, each under a TestEnvironment that drives a virtual clock and
 * runs the main queue on the test thread. A test posts work to serial, main or global queues, then
 * drains it with runUntilIdle or moves the clock with advance, and records what ran, where and
 * when in a mutex-guarded Log so results can be checked afterwards. Tests that leave work pending
 * end with dispatch::dropPending, and one installs a real clock to measure the CPU burned while
 * waiting.
 */
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestEnvironment.h"

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records events from any thread in the order they happen.
class Log {
public:
    void add(std::string entry)
    {
        std::lock_guard lock(m_mutex);
        m_entries.push_back(std::move(entry));
    }
    // Returns a copy taken under the lock, so the caller can inspect it while other threads keep
    // adding.
    std::vector<std::string> entries()
    {
        std::lock_guard lock(m_mutex);
        return m_entries;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_entries;
};

using Entries = std::vector<std::string>;

TEST(DispatchQueue, SerialQueueRunsBlocksInPostingOrderOffTheMainThread)
{
    TestEnvironment env;
    auto queue = DispatchQueue::createSerial("test.serial");
    Log log;
    // Atomic because blocks run on the queue's thread; the OR keeps one main-thread run from being
    // hidden by later ones.
    std::atomic<bool> ranOnMain { false };
    for (int i = 0; i < 50; ++i)
        queue->async([&, i] {
            ranOnMain = ranOnMain || isMainThread();
            log.add(std::to_string(i));
        });
    env.runUntilIdle();
    auto entries = log.entries();
    ASSERT_EQ(entries.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(entries[i], std::to_string(i));
    EXPECT_FALSE(ranOnMain);
}

TEST(DispatchQueue, MainQueueWorkPostedFromBackgroundRunsOnTheTestThread)
{
    TestEnvironment env;
    auto queue = DispatchQueue::createSerial("test.hop");
    Log log;
    queue->async([&] {
        log.add("background");
        // Posted from inside the background block, so "main" can only be logged after
        // "background".
        DispatchQueue::main()->async([&] { log.add(isMainThread() ? "main" : "not main"); });
    });
    env.runUntilIdle();
    EXPECT_EQ(log.entries(), (Entries { "background", "main" }));
}

TEST(DispatchQueue, DelayedBlocksRunAtTheirDeadlineInDeadlineThenPostingOrder)
{
    TestEnvironment env;
    auto queue = DispatchQueue::createSerial("test.delayed");
    Log log;
    queue->after(2.0, [&] { log.add("b@" + std::to_string(env.now())); });
    DispatchQueue::main()->after(1.0, [&] { log.add("a@" + std::to_string(env.now())); });
    queue->after(2.0, [&] { log.add("c@" + std::to_string(env.now())); });
    DispatchQueue::main()->after(2.0, [&] { log.add("d@" + std::to_string(env.now())); });

    // Trace: 0.999 s runs nothing; the next 0.001 s reaches 1.0, where a fires; the 5 s advance
    // takes the clock to 6.0, and b, c and d log 2.000000, so blocks run at their own deadline,
    // not at the end of the advance.
    env.advance(0.999);
    EXPECT_TRUE(log.entries().empty());
    env.advance(0.001);
    EXPECT_EQ(log.entries(), (Entries { "a@1.000000" }));
    env.advance(5);
    auto entries = log.entries();
    ASSERT_EQ(entries.size(), 4u);
    // b and c share a queue and a deadline: posting order. d shares the deadline on another queue.
    auto position = [&](const std::string& e) { return std::find(entries.begin(), entries.end(), e) - entries.begin(); };
    EXPECT_LT(position("b@2.000000"), position("c@2.000000"));
    // d has no order relative to b and c on another queue, so it only needs to be among the four.
    EXPECT_LT(position("d@2.000000"), 4);
    EXPECT_DOUBLE_EQ(env.now(), 6.0);
}

TEST(DispatchQueue, BlocksScheduledByDelayedBlocksRunWithinTheSameAdvance)
{
    TestEnvironment env;
    int fired = 0;
    // Captured by reference so the posted copy can name itself. Trace: fires at 0.5, 1.0, 1.5 and
    // 2.0 within the 2.4 s advance, so fired is 4; the fifth comes at 2.5, and reaching 5 stops
    // the rescheduling.
    std::function<void()> again = [&] {
        if (++fired < 5)
            DispatchQueue::main()->after(0.5, again);
    };
    DispatchQueue::main()->after(0.5, again);
    env.advance(2.4);
    EXPECT_EQ(fired, 4);
    env.advance(0.1);
    EXPECT_EQ(fired, 5);
}

TEST(DispatchQueue, CancelledWorkItemsDoNotRun)
{
    TestEnvironment env;
    auto queue = DispatchQueue::createSerial("test.cancel");
    int ran = 0;
    auto now = DispatchWorkItem::create([&] { ++ran; });
    auto later = DispatchWorkItem::create([&] { ++ran; });
    auto kept = DispatchWorkItem::create([&] { ran += 10; });
    queue->sync([&] {
        // now is cancelled before the queue is free to run it, later is cancelled before its
        // deadline, so only kept runs and ran ends at 10.
        queue->async(now); // held until the sync block returns
        now->cancel();
    });
    queue->after(1, later);
    queue->after(1, kept);
    later->cancel();
    env.advance(1);
    EXPECT_EQ(ran, 10);
}

TEST(DispatchQueue, SyncRunsOnTheCallersThreadOnceTheQueueIsFree)
{
    TestEnvironment env;
    auto queue = DispatchQueue::createSerial("test.sync");
    Log log;
    std::thread::id syncThread;
    queue->async([&] { log.add("first"); });
    queue->sync([&] {
        syncThread = std::this_thread::get_id();
        log.add(queue->isCurrent() ? "sync on queue" : "sync elsewhere");
    });
    // The block runs on the calling thread yet isCurrent reports the queue, and it waits behind
    // "first", queued ahead of it.
    EXPECT_EQ(syncThread, std::this_thread::get_id());
    EXPECT_EQ(log.entries(), (Entries { "first", "sync on queue" }));
}

TEST(DispatchQueue, SyncFromABackgroundQueueToTheMainQueueWaitsForTheMainThread)
{
    TestEnvironment env;
    auto queue = DispatchQueue::createSerial("test.sync-main");
    Log log;
    queue->async([&] {
        int answer = 0;
        // This sync blocks the background queue until runUntilIdle lets the test thread serve the
        // main queue.
        DispatchQueue::main()->sync([&] { answer = isMainThread() ? 1 : 2; });
        log.add("answer " + std::to_string(answer));
    });
    env.runUntilIdle();
    // The main queue is bound to the main thread.
    EXPECT_EQ(log.entries(), (Entries { "answer 1" }));
}

TEST(DispatchQueue, QueueSpecificValuesAreSeenOnlyFromCodeOnTheQueue)
{
    TestEnvironment env;
    // Only the key's address matters; static gives it a fixed, distinct address.
    static const int key = 0;
    auto queue = DispatchQueue::createSerial("test.specific");
    queue->setSpecific(&key, std::make_shared<std::string>("mine"));
    std::string insideAsync, insideSync;
    queue->async([&] {
        auto value = DispatchQueue::currentSpecific(&key);
        insideAsync = value ? *std::static_pointer_cast<std::string>(value) : "none";
    });
    queue->sync([&] {
        auto value = DispatchQueue::currentSpecific(&key);
        insideSync = value ? *std::static_pointer_cast<std::string>(value) : "none";
    });
    env.runUntilIdle();
    EXPECT_EQ(insideAsync, "mine");
    EXPECT_EQ(insideSync, "mine");
    // Off the queue nothing is seen, neither on the test thread nor on the global pool.
    EXPECT_EQ(DispatchQueue::currentSpecific(&key), nullptr);
    std::string onOther = "unset";
    DispatchQueue::global()->async([&] { onOther = DispatchQueue::currentSpecific(&key) ? "seen" : "none"; });
    env.runUntilIdle();
    EXPECT_EQ(onOther, "none");
}

TEST(DispatchQueue, GlobalPoolRunsEveryTaskAndWaitsForQuiet)
{
    TestEnvironment env;
    std::atomic<int> sum { 0 };
    for (int i = 1; i <= 100; ++i)
        DispatchQueue::global()->async([&, i] { sum += i; });
    env.runUntilIdle();
    // 1 + 2 + ... + 100 = 5050; the sum is atomic because the pool runs tasks concurrently.
    EXPECT_EQ(sum.load(), 5050);
}

TEST(DispatchQueue, PendingBlocksKeepAReleasedQueueAlive)
{
    TestEnvironment env;
    std::atomic<int> ran { 0 };
    {
        // The only outside reference ends with this scope; both blocks still run once the clock
        // advances 1 s.
        auto queue = DispatchQueue::createSerial("test.released");
        queue->after(1, [&] { ++ran; });
        queue->async([&] { ++ran; });
    }
    env.advance(1);
    EXPECT_EQ(ran.load(), 2);
}

TEST(DispatchQueue, SyncEndsWithDroppedWhenItsBlockIsDroppedUnrun)
{
    TestEnvironment env;
    auto queue = DispatchQueue::createSerial("test.dropped");
    std::atomic<int> outcome { -1 };
    std::atomic<bool> ran { false };
    // The background block blocks in a main-queue sync, which returns a SyncOutcome.
    queue->async([&] { outcome = static_cast<int>(DispatchQueue::main()->sync([&] { ran = true; })); });
    // The main queue is torn down before it gets to the block.
    ASSERT_FALSE(dispatch::waitUntilQuietOrMainWork());
    // Discards the main queue's block unrun, so the waiting sync returns Dropped and ran stays
    // false.
    dispatch::dropPending();
    env.runUntilIdle();
    EXPECT_EQ(outcome.load(), static_cast<int>(SyncOutcome::Dropped));
    EXPECT_FALSE(ran.load());
}

// Deadlines past the clock's range never come, and nothing spins for them.
TEST(DispatchQueue, DeadlinesPastTheClocksRangeNeverComeOnTheVirtualClock)
{
    TestEnvironment env;
    auto queue = DispatchQueue::createSerial("test.far");
    std::atomic<int> ran { 0 };
    // The deadlines are 1e10 s, 1e300 s and infinity; even advancing by Duration::max() reaches
    // none of them, so only the 1 s block adds to ran, leaving exactly 100.
    for (double seconds : { 1e10, 1e300, std::numeric_limits<double>::infinity() }) {
        queue->after(seconds, [&] { ++ran; });
        DispatchQueue::main()->after(seconds, [&] { ++ran; });
    }
    queue->after(1.0, [&] { ran += 100; });
    env.advance(Duration::max());
    EXPECT_EQ(ran.load(), 100);
}

double processCpuSeconds()
{
    // User plus system CPU time of the whole process, in seconds.
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

TEST(DispatchQueue, FarDeadlinesOnTheRealClockLeaveTheSchedulerAsleep)
{
    auto outer = Environment::install(Environment::create(std::make_shared<RealClock>()));
    {
        auto queue = DispatchQueue::createSerial("test.real-far");
        std::mutex mutex;
        std::condition_variable changed;
        int nearRan = 0;
        auto near = [&] {
            std::lock_guard lock(mutex);
            ++nearRan;
            changed.notify_all();
        };
        for (double seconds : { 1e10, 9e9, std::numeric_limits<double>::infinity() })
            queue->after(seconds, [] { ADD_FAILURE() << "a far deadline came"; });
        // The near block confirms the scheduler is running with the far deadlines pending before
        // measuring starts.
        queue->after(0.01, near);
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return nearRan == 1; }));
        // Nothing is due for a while now: a scheduler spinning on the far
        // deadlines would burn a large share of a core meanwhile.
        const double cpuBefore = processCpuSeconds();
        queue->after(0.3, near);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return nearRan == 2; }));
        // 0.06 s of CPU over the 0.3 s wait is 20% of one core.
        EXPECT_LT(processCpuSeconds() - cpuBefore, 0.06);
        lock.unlock();
        // Drops the far blocks so none is left on the queue when the outer environment is
        // restored.
        dispatch::dropPending();
    }
    Environment::install(std::move(outer));
}

TEST(RunLoop, AStopIsObeyedWithinATurnHoweverBusyTheMainQueue)
{
    TestEnvironment env;
    // Each run of the busy block takes a millisecond of clock time and posts itself again.
    std::function<void()> busy = [&] {
        // Each run moves the clock 1 ms, so the stop at 0.5 must land within 1.5 ms; the timer
        // fires five times, at 0.1 to 0.5, and 30 frames in 0.5 s is one every 1/60 s.
        env.clock().set(saturatingAdd(env.clock().now(), std::chrono::milliseconds(1)));
        DispatchQueue::main()->async(busy);
    };
    DispatchQueue::main()->async(busy);
    std::vector<double> timerFires;
    auto timer = NSTimer::scheduledTimer(0.1, NSTimer::Repeats::Yes, [&](NSTimer&) { timerFires.push_back(env.now()); });
    int frames = 0;
    auto token = RunLoop::main().addFrameCallback([&](double, double) { ++frames; });
    DispatchQueue::main()->after(0.5, [] { RunLoop::main().stop(); });

    RunLoop::main().run();

    EXPECT_NEAR(env.now(), 0.5, 0.0015);
    ASSERT_EQ(timerFires.size(), 5u);
    for (size_t i = 0; i < timerFires.size(); ++i)
        EXPECT_NEAR(timerFires[i], 0.1 * static_cast<double>(i + 1), 0.0015);
    EXPECT_EQ(frames, 30);
    timer->invalidate();
    // The busy block reposts itself forever, so it has to be dropped.
    dispatch::dropPending();
}

TEST(RunLoop, AStopFromAnotherQueueEndsABusyRun)
{
    TestEnvironment env;
    // Reposts with no clock change, so the main queue is never empty; the stop comes from a serial
    // queue's thread and must still end run().
    std::function<void()> busy = [&] { DispatchQueue::main()->async(busy); };
    DispatchQueue::main()->async(busy);
    auto queue = DispatchQueue::createSerial("test.stopper");
    queue->async([] { RunLoop::main().stop(); });
    RunLoop::main().run();
    EXPECT_FALSE(RunLoop::main().isRunning());
    dispatch::dropPending();
}

} // namespace
