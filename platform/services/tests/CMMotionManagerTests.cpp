/*
 * Tests gyroscope updates in a test environment whose clock the tests advance. They check sample
 * count, contents and timestamps, the interval clamp, the case without a gyroscope, and that
 * releasing the manager frees its handler. The recordInto handlers hold the recording weakly and
 * fail on any error.
 */
#include "platform/services/CMMotionManager.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

struct Received {
    std::vector<CMGyroData> updates;
};

// The weak capture keeps the handler from extending the life of the Received it writes to; updates
// arriving after it is gone are ignored.
CMMotionManager::GyroHandler recordInto(const std::shared_ptr<Received>& received)
{
    return [weak = std::weak_ptr<Received>(received)](std::optional<CMGyroData> data, std::optional<std::string> error) {
        EXPECT_FALSE(error);
        if (auto strong = weak.lock(); strong && data)
            strong->updates.push_back(*data);
    };
}

} // namespace

TEST(CMMotionManager, DeliversTheDevicesRatesAtTheIntervalOnTheQueue)
{
    TestEnvironment env;
    auto manager = CMMotionManager::create();
    EXPECT_TRUE(manager->isGyroAvailable());
    manager->setGyroUpdateInterval(0.1);
    auto received = std::make_shared<Received>();
    CMSimulatedDevice::shared().setRotationRate({ 0, 0.25, 0 });
    manager->startGyroUpdatesToQueue(DispatchQueue::main(), recordInto(received));
    EXPECT_TRUE(manager->isGyroActive());

    env.advance(0.35);
    // At a 0.1 s interval, 0.35 s holds ticks at 0.1, 0.2 and 0.3, giving three updates, the last
    // stamped 0.3.
    ASSERT_EQ(received->updates.size(), 3u);
    EXPECT_EQ(received->updates[0].rotationRate.y, 0.25);
    EXPECT_NEAR(received->updates[2].timestamp, 0.3, 1e-9);

    CMSimulatedDevice::shared().setRotationRate({ 0, -1, 0 });
    // Each sample reads the device when it fires, so the tick at 0.4 reports the new rate.
    env.advance(0.1);
    EXPECT_EQ(received->updates.back().rotationRate.y, -1);

    manager->stopGyroUpdates();
    EXPECT_FALSE(manager->isGyroActive());
    // A full second after stopping adds nothing to the four updates.
    env.advance(1);
    EXPECT_EQ(received->updates.size(), 4u);
}

TEST(CMMotionManager, IntervalsBelowTheMinimumOrNotFiniteTakeTheMinimum)
{
    TestEnvironment env;
    auto manager = CMMotionManager::create();
    // Zero, negative, below-minimum, NaN and infinite intervals each clamp to the minimum.
    for (double interval : { 0.0, -1.0, 0.001, std::nan(""), std::numeric_limits<double>::infinity() }) {
        manager->setGyroUpdateInterval(interval);
        EXPECT_EQ(manager->gyroUpdateInterval(), CMMotionManager::kMinimumUpdateInterval) << interval;
    }
}

TEST(CMMotionManager, WithoutAGyroscopeNothingStarts)
{
    TestEnvironment env;
    Settings::shared().hasGyroscope = false;
    auto manager = CMMotionManager::create();
    EXPECT_FALSE(manager->isGyroAvailable());
    auto received = std::make_shared<Received>();
    manager->startGyroUpdatesToQueue(DispatchQueue::main(), recordInto(received));
    EXPECT_FALSE(manager->isGyroActive());
    env.advance(1);
    EXPECT_TRUE(received->updates.empty());
}

TEST(CMMotionManager, ReleasingTheManagerEndsUpdatesAndDropsTheHandler)
{
    TestEnvironment env;
    auto manager = CMMotionManager::create();
    auto received = std::make_shared<Received>();
    // A handler that holds its owner strongly is released with the manager.
    manager->startGyroUpdatesToQueue(DispatchQueue::main(), [received](std::optional<CMGyroData> data, std::optional<std::string>) {
        received->updates.push_back(*data);
    });
    // The default 0.01 s interval gives five ticks in 0.05 s.
    env.advance(0.05);
    EXPECT_EQ(received->updates.size(), 5u);
    std::weak_ptr<CMMotionManager> weakManager = manager;
    manager.reset();
    EXPECT_TRUE(weakManager.expired());
    // Only the test still holds received; the handler's copy was released with the manager.
    EXPECT_EQ(received.use_count(), 1);
    env.advance(1);
    EXPECT_EQ(received->updates.size(), 5u);
}
