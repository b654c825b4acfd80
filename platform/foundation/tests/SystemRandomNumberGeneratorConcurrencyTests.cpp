#include "platform/foundation/SystemRandomNumberGenerator.h"

#include "platform/foundation/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using Bounds = SystemRandomNumberGenerator::Bounds;

// The one source serves threads drawing at once while the main thread seeds
// it; every draw stays in its range.
TEST(SystemRandomNumberGenerator, ThreadsDrawFromTheSharedSourceWhileItIsSeeded)
{
    TestEnvironment env;
    auto& random = SystemRandomNumberGenerator::shared();
    std::atomic<int> outOfRange { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                const double value = random.uniformDouble(0.8, 1.2, Bounds::Closed);
                const int64_t whole = random.uniformInteger(0, 9, Bounds::Closed);
                if (value < 0.8 || value > 1.2 || whole < 0 || whole > 9)
                    ++outOfRange;
            }
        });
    for (uint64_t seed = 0; seed < 100; ++seed)
        random.seed(seed);
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(outOfRange, 0);
}

} // namespace
