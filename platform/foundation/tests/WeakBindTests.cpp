/*
 * Tests that a weakBind call runs its function with the owner while the owner lives and does
 * nothing after, that it keeps the owner alive until the function returns, and that delayed blocks
 * on the main queue follow the same rule. Counter adds into a total the test owns, so the total
 * can still be read after the owner is gone.
 */
#include "platform/foundation/WeakBind.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Adds to a total that outlives it, and says when it is destroyed.
class Counter {
public:
    explicit Counter(int& total, bool* destroyed = nullptr)
        : m_total(total)
        , m_destroyed(destroyed)
    {
    }
    ~Counter()
    {
        if (m_destroyed)
            *m_destroyed = true;
    }

    void add(int amount) { m_total += amount; }
    void addScaled(int scale, int amount) { m_total += scale * amount; }

private:
    int& m_total;
    bool* m_destroyed;
};

TEST(WeakBind, CallsWithTheOwnerWhileItLivesAndSkipsOnceItHasGone)
{
    int total = 0;
    auto counter = std::make_shared<Counter>(total);
    const std::vector<std::function<void(int)>> bound {
        weakBind(counter, [](Counter& owner, int amount) { owner.add(amount); }),
        // Bound arguments come before the ones the call forwards.
        weakBind(std::weak_ptr<Counter>(counter), &Counter::addScaled, 10),
    };
    for (const auto& call : bound)
        call(2);
    // The lambda adds 2, and addScaled adds 10 × 2 with its bound scale, giving 22.
    EXPECT_EQ(total, 22);

    counter.reset();
    for (const auto& call : bound)
        call(2);
    // Still 22, because both calls were skipped once the owner had gone.
    EXPECT_EQ(total, 22);
}

TEST(WeakBind, HoldsTheOwnerUntilTheCallReturns)
{
    int total = 0;
    bool destroyed = false;
    auto counter = std::make_shared<Counter>(total, &destroyed);
    // Starts true, so the check fails if the function never runs.
    bool destroyedDuringCall = true;
    auto releaseOwner = weakBind(counter, [&](Counter& owner) {
        // This drops the test's only strong reference in mid-call; the owner must survive until
        // the function returns.
        counter.reset();
        owner.add(1);
        destroyedDuringCall = destroyed;
    });
    releaseOwner();
    EXPECT_FALSE(destroyedDuringCall);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(total, 1);
}

TEST(WeakBind, DelayedBlockRunsAtItsDeadlineOnlyIfItsOwnerLives)
{
    TestEnvironment env;
    int total = 0;
    auto kept = std::make_shared<Counter>(total);
    auto dropped = std::make_shared<Counter>(total);
    std::vector<double> ranAt;
    DispatchQueue::main()->after(1, weakBind(kept, [&](Counter& owner) {
        owner.add(1);
        ranAt.push_back(env.now());
    }));
    DispatchQueue::main()->after(1, weakBind(dropped, &Counter::add, 100));
    dropped.reset();

    env.advance(0.5);
    EXPECT_EQ(total, 0);
    // At 1.5 seconds only the kept owner's block has run, once, at 1.0; the dropped owner's +100
    // never lands.
    env.advance(1);
    EXPECT_EQ(total, 1);
    EXPECT_EQ(ranAt, (std::vector<double> { 1.0 }));
}

} // namespace
