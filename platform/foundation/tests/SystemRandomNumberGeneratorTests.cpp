#include "platform/foundation/SystemRandomNumberGenerator.h"

#include "platform/foundation/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace {

using Bounds = SystemRandomNumberGenerator::Bounds;

std::vector<double> mixedDraws(SystemRandomNumberGenerator& random)
{
    return { random.uniformDouble(0, 1, Bounds::HalfOpen), random.uniformFloat(0.5f, 1, Bounds::Closed),
        static_cast<double>(random.uniformInteger(-5, 5, Bounds::Closed)), static_cast<double>(random.next()) };
}

TEST(SystemRandomNumberGenerator, ASeedGivesTheSameSequenceAgain)
{
    TestEnvironment env;
    auto& random = SystemRandomNumberGenerator::shared();
    EXPECT_EQ(&random, &SystemRandomNumberGenerator::shared());
    random.seed(42);
    const auto first = mixedDraws(random);
    random.seed(42);
    EXPECT_EQ(mixedDraws(random), first);
    random.seed(43);
    EXPECT_NE(mixedDraws(random), first);
}

// Over a range one step wide a closed draw lands on the upper bound about
// half the time, a half-open one never.
TEST(SystemRandomNumberGenerator, ClosedRangesReachTheirUpperBoundAndHalfOpenOnesNever)
{
    TestEnvironment env;
    auto& random = SystemRandomNumberGenerator::shared();
    random.seed(7);
    const double upper = std::nextafter(1.0, 2.0);
    const float upperFloat = std::nextafter(1.0f, 2.0f);
    int closedHits = 0, closedFloatHits = 0;
    for (int i = 0; i < 1000; ++i) {
        closedHits += random.uniformDouble(1, upper, Bounds::Closed) == upper;
        closedFloatHits += random.uniformFloat(1, upperFloat, Bounds::Closed) == upperFloat;
        EXPECT_EQ(random.uniformDouble(1, upper, Bounds::HalfOpen), 1.0);
        EXPECT_EQ(random.uniformFloat(1, upperFloat, Bounds::HalfOpen), 1.0f);
    }
    EXPECT_GT(closedHits, 400);
    EXPECT_GT(closedFloatHits, 400);
    EXPECT_EQ(random.uniformDouble(2.5, 2.5, Bounds::Closed), 2.5);
}

TEST(SystemRandomNumberGenerator, DrawsStayInTheirRangeAndCoverIt)
{
    TestEnvironment env;
    auto& random = SystemRandomNumberGenerator::shared();
    random.seed(11);
    double lowest = 1, highest = 0;
    std::set<int64_t> closed, halfOpen;
    for (int i = 0; i < 2000; ++i) {
        const double value = random.uniformDouble(0.8, 1.2, Bounds::Closed);
        ASSERT_TRUE(value >= 0.8 && value <= 1.2) << value;
        lowest = std::min(lowest, value), highest = std::max(highest, value);
        const float opacity = random.uniformFloat(0.5f, 1, Bounds::HalfOpen);
        ASSERT_TRUE(opacity >= 0.5f && opacity < 1) << opacity;
        closed.insert(random.uniformInteger(-1, 1, Bounds::Closed));
        halfOpen.insert(random.uniformInteger(-1, 1, Bounds::HalfOpen));
    }
    EXPECT_LT(lowest, 0.81);
    EXPECT_GT(highest, 1.19);
    EXPECT_EQ(closed, (std::set<int64_t> { -1, 0, 1 }));
    EXPECT_EQ(halfOpen, (std::set<int64_t> { -1, 0 }));
    constexpr auto kMin = std::numeric_limits<int64_t>::min(), kMax = std::numeric_limits<int64_t>::max();
    const int64_t any = random.uniformInteger(kMin, kMax, Bounds::Closed);
    EXPECT_TRUE(any >= kMin && any <= kMax);
}

TEST(SystemRandomNumberGeneratorDeathTest, EmptyReversedAndUnboundedRangesAreFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    constexpr double kMax = std::numeric_limits<double>::max();
    struct Case {
        double low, high;
        Bounds bounds;
    } cases[] = {
        { 1, 1, Bounds::HalfOpen }, { 2, 1, Bounds::Closed }, { 0, kInfinity, Bounds::Closed },
        { std::nan(""), 1, Bounds::Closed }, { -kMax, kMax, Bounds::Closed },
    };
    for (const auto& c : cases) {
        EXPECT_DEATH({
            TestEnvironment env;
            SystemRandomNumberGenerator::shared().uniformDouble(c.low, c.high, c.bounds);
        }, "random draw");
    }
    EXPECT_DEATH({
        TestEnvironment env;
        SystemRandomNumberGenerator::shared().uniformInteger(3, 3, Bounds::HalfOpen);
    }, "random draw");
}

} // namespace
