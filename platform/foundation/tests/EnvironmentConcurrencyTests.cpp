/*
 * Checks that Environment builds exactly one shared object per type even when eight threads race
 * on first use, reaching it both through shared, which returns a reference, and sharedObject,
 * which returns a pointer. Counted<N> gives each template argument its own creation count, so the
 * two types are tracked apart.
 */
#include "platform/foundation/Environment.h"
#include "platform/foundation/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

template <int N>
struct Counted {
    Counted() { ++made; }
    static inline std::atomic<int> made { 0 };
};

// Threads that ask for the same shared objects at once, first use included,
// all get the one object of each type.
TEST(Environment, ThreadsAskingAtOnceShareOneObjectPerType)
{
    TestEnvironment env;
    auto& environment = Environment::current();
    constexpr int kThreads = 8;
    // Two slots per thread: the even index holds the Counted<1> address and the odd index the
    // Counted<2> address. Each thread writes only its own slots, so the vector needs no lock.
    std::vector<const void*> seen(kThreads * 2);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 1000; ++i) {
                seen[static_cast<size_t>(t * 2)] = &environment.shared<Counted<1>>();
                seen[static_cast<size_t>(t * 2 + 1)] = environment.sharedObject<Counted<2>>().get();
            }
        });
    for (auto& thread : threads)
        thread.join();
    // made counts constructions made by all threads together, so a value of 1 means no racing
    // thread built a second copy.
    EXPECT_EQ(Counted<1>::made.load(), 1);
    EXPECT_EQ(Counted<2>::made.load(), 1);
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(seen[static_cast<size_t>(t * 2)], &environment.shared<Counted<1>>());
        EXPECT_EQ(seen[static_cast<size_t>(t * 2 + 1)], &environment.shared<Counted<2>>());
    }
}

} // namespace
