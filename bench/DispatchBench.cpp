#include "platform/foundation/Dispatch.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// A block posted to a serial queue and waited for, against the same hand-off
// done with a bare mutex and condition variable to a thread of its own.
void BM_SerialQueueRoundTrip(benchmark::State& state)
{
    auto queue = DispatchQueue::createSerial("bench.serial");
    for (auto _ : state) {
        int value = 0;
        queue->sync([&] { value = 1; });
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_SerialQueueRoundTrip);

void BM_SerialQueueRoundTripBaseline(benchmark::State& state)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool requested = false, done = false, stop = false;
    std::thread worker([&] {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return requested || stop; });
            if (stop)
                return;
            requested = false;
            done = true;
            changed.notify_all();
        }
    });
    for (auto _ : state) {
        std::unique_lock lock(mutex);
        requested = true;
        done = false;
        changed.notify_all();
        changed.wait(lock, [&] { return done; });
    }
    {
        std::lock_guard lock(mutex);
        stop = true;
        changed.notify_all();
    }
    worker.join();
}
BENCHMARK(BM_SerialQueueRoundTripBaseline);

} // namespace
