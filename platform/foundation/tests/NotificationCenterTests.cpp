/*
 * Tests NSNotificationCenter delivery: matching by name and sender, registration order, and that
 * removed, released or token-dropped observers are not called, even when one is removed by a
 * handler earlier in the same post.
 */
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

TEST(NSNotificationCenter, DeliversByNameAndSenderInRegistrationOrder)
{
    TestEnvironment env;
    auto& center = NSNotificationCenter::defaultCenter();
    int senderA = 0, senderB = 0;
    std::vector<std::string> seen;
    auto any = std::make_shared<int>();
    auto onlyA = std::make_shared<int>();
    // A nullptr sender accepts posts from any sender. onlyA matches only the address of senderA.
    center.addObserver(any, "ping", nullptr, [&](const NSNotification& n) { seen.push_back("any:" + n.userInfo["k"].asString()); });
    center.addObserver(onlyA, "ping", &senderA, [&](const NSNotification&) { seen.push_back("onlyA"); });
    center.post("ping", &senderA, Value::Dictionary { { "k", "1" } });
    center.post("ping", &senderB, Value::Dictionary { { "k", "2" } });
    // No observer listens for "pong", so this post adds nothing.
    center.post("pong", &senderA);
    EXPECT_EQ(seen, (std::vector<std::string> { "any:1", "onlyA", "any:2" }));
}

TEST(NSNotificationCenter, RemovedOrReleasedObserversAreNotCalled)
{
    TestEnvironment env;
    auto& center = NSNotificationCenter::defaultCenter();
    int calls = 0;
    auto removed = std::make_shared<int>();
    auto released = std::make_shared<int>();
    center.addObserver(removed, "n", nullptr, [&](const NSNotification&) { ++calls; });
    center.addObserver(released, "n", nullptr, [&](const NSNotification&) { ++calls; });
    // The registration lasts as long as the returned token is held. Resetting the token ends it,
    // as the second post shows.
    auto token = center.addObserverForName("n", nullptr, [&](const NSNotification&) { calls += 100; });
    center.removeObserver(removed.get());
    released.reset();
    center.post("n");
    // removed was removed by pointer and released lost its owner, so only the token's handler adds
    // anything: 100.
    EXPECT_EQ(calls, 100);
    token.reset();
    center.post("n");
    EXPECT_EQ(calls, 100);
}

TEST(NSNotificationCenter, AHandlerMayRemoveALaterObserverOfTheSamePost)
{
    TestEnvironment env;
    auto& center = NSNotificationCenter::defaultCenter();
    auto first = std::make_shared<int>();
    auto second = std::make_shared<int>();
    bool secondCalled = false;
    // first runs before second in this post and removes it, so second is skipped even though the
    // post had already started.
    center.addObserver(first, "n", nullptr, [&](const NSNotification&) { center.removeObserver(second.get()); });
    center.addObserver(second, "n", nullptr, [&](const NSNotification&) { secondCalled = true; });
    center.post("n");
    EXPECT_FALSE(secondCalled);
}

} // namespace
