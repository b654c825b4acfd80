/*
 * Stress-tests KeyValueObservable with four threads. Each thread repeatedly registers, reports,
 * removes and releases observers on one shared Counter. Counter exposes only report, which sends a
 * change from 0 to 1 on any key path.
 */
#include "platform/foundation/KeyValueObserving.h"

#include "platform/foundation/TestEnvironment.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

namespace {

class Counter : public KeyValueObservable {
public:
    void report(const std::string& keyPath) { didChangeValue(keyPath, 0, 1); }
};

} // namespace

// Registrations, removals, releases and deliveries from several threads at
// once: each thread's observer sees exactly the changes made while it was
// registered, whatever the other threads do meanwhile.
TEST(KeyValueObservingConcurrencyTest, ThreadsRegisterAndDeliverAtOnce)
{
    TestEnvironment env;
    constexpr int kThreads = 4;
    constexpr int kIterations = 500;
    Counter counter;
    // Counted by the transient observers of every thread. The total depends on how the threads
    // interleave, so only a lower bound is checked.
    std::atomic<int> sharedDeliveries = 0;
    std::array<std::atomic<int>, kThreads> ownDeliveries{};

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const std::string own = "own" + std::to_string(t);
            const auto observer = std::make_shared<int>();
            for (int i = 0; i < kIterations; ++i) {
                counter.addObserver(observer, own, [&, t](const std::string&, const KeyValueChange&) { ++ownDeliveries[t]; });
                // Replaced on each iteration, so the previous transient is released. Releasing it
                // is what ends its registration; no thread removes a "shared" registration
                // explicitly.
                auto transient = std::make_shared<int>();
                counter.addObserver(transient, "shared", [&](const std::string&, const KeyValueChange&) { ++sharedDeliveries; });
                counter.report(own);
                counter.report("shared");
                // After this removal the next report on own must reach no one, so each iteration
                // adds exactly one to this thread's count.
                counter.removeObserver(observer.get(), own);
                counter.report(own);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(ownDeliveries[t], kIterations) << t;
    // Every "shared" report reaches at least the transient registered just before it, and it may
    // also reach other threads' transients that are still alive.
    EXPECT_GE(sharedDeliveries, kThreads * kIterations);
    EXPECT_FALSE(counter.hasObservers("shared"));
}
