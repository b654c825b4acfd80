/*
 * Tests how long Environment's shared objects live. Each TestEnvironment starts with default
 * Settings, fresh shared objects and a notification center without the last one's observers.
 * Shared objects are built once per type and released newest first when the environment ends. A
 * shared_ptr kept from sharedObject keeps its object alive past releaseSharedObjects. Recorded<N>
 * logs its own destruction into s_released, so tests can check when releases happen and in what
 * order.
 */
#include "platform/foundation/Environment.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/TestEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Global and kept between tests, so each test that reads it clears it first.
std::vector<std::string> s_released;

template <int N>
struct Recorded {
    ~Recorded() { s_released.push_back("object " + std::to_string(N)); }
    int uses = 0;
};

TEST(Environment, NothingCarriesOverFromOneEnvironmentToTheNext)
{
    int heard = 0;
    // Declared outside the first environment's scope so the observer is still registered through
    // its token when the second environment posts. Silence then comes from the new center, not
    // from a dropped token.
    std::shared_ptr<void> token;
    {
        TestEnvironment env;
        Settings::shared().appStoreId = "changed";
        Environment::current().shared<Recorded<1>>().uses = 5;
        token = NSNotificationCenter::defaultCenter().addObserverForName("ping", nullptr, [&](const NSNotification&) { ++heard; });
    }
    TestEnvironment env;
    EXPECT_EQ(Settings::shared().appStoreId, Settings {}.appStoreId);
    EXPECT_EQ(Environment::current().shared<Recorded<1>>().uses, 0);
    NSNotificationCenter::defaultCenter().post("ping");
    EXPECT_EQ(heard, 0);
}

TEST(Environment, SharedObjectsAreOnePerEnvironmentAndReleasedNewestFirst)
{
    s_released.clear();
    {
        TestEnvironment env;
        auto& first = Environment::current().shared<Recorded<1>>();
        Environment::current().shared<Recorded<2>>();
        EXPECT_EQ(&Environment::current().shared<Recorded<1>>(), &first);
        EXPECT_TRUE(s_released.empty());
    }
    // Released in reverse order of creation: Recorded<2>, made second, is destroyed first.
    EXPECT_EQ(s_released, (std::vector<std::string> { "object 2", "object 1" }));
}

TEST(Environment, AKeptSharedObjectOutlivesItsReleaseAndTheNextIsNew)
{
    s_released.clear();
    TestEnvironment env;
    auto kept = Environment::current().sharedObject<Recorded<3>>();
    EXPECT_EQ(&Environment::current().shared<Recorded<3>>(), kept.get());
    kept->uses = 7;
    // This drops only the environment's reference. kept still owns the object, so no destructor
    // runs, and the next shared call builds a new object with uses at 0.
    Environment::current().releaseSharedObjects();
    EXPECT_TRUE(s_released.empty()) << "still held";
    EXPECT_EQ(Environment::current().shared<Recorded<3>>().uses, 0) << "a fresh one after the release";
    kept.reset();
    EXPECT_EQ(s_released, std::vector<std::string> { "object 3" });
}

} // namespace
