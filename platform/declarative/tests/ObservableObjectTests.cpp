/*
 * Tests the publisher through a counter model with one Published int. They check that every
 * assignment announces before storing, that dropping the subscription stops announcements and
 * frees what the receiver captured, and that a subscription dropped mid-announcement is not
 * called.
 */
#include "platform/declarative/ObservableObject.h"

#include "platform/foundation/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class Counter : public ObservableObject {
public:
    Published<int> count { *this, 0 };
};

class ObservableObjectTest : public ::testing::Test {
protected:
    TestEnvironment env;
    Counter counter;
};

TEST_F(ObservableObjectTest, EveryAssignmentAnnouncesBeforeTheValueIsStored)
{
    std::vector<int> seen;
    auto subscription = counter.objectWillChange().sink([&] { seen.push_back(counter.count); });

    // Each receiver sees the old value: assigning 0 sees 0, 3 sees 0, the repeated 3 still
    // announces and sees 3, and 4 sees 3.
    for (int value : { 0, 3, 3, 4 })
        counter.count = value;

    EXPECT_EQ(seen, (std::vector<int> { 0, 0, 3, 3 }));
    EXPECT_EQ(counter.count.get(), 4);
}

TEST_F(ObservableObjectTest, DroppingTheSubscriptionReleasesTheReceiverAndStopsAnnouncements)
{
    int calls = 0;
    auto captured = std::make_shared<int>();
    std::weak_ptr<int> weakCaptured = captured;
    auto subscription = counter.objectWillChange().sink([&calls, captured] { ++calls; });
    // From here only the receiver closure holds captured, so its expiry shows that the closure
    // itself was destroyed.
    captured.reset();

    counter.count = 1;
    subscription.reset();
    counter.count = 2;

    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(weakCaptured.expired());
}

TEST_F(ObservableObjectTest, SubscriptionDroppedByAnEarlierReceiverIsNotCalled)
{
    std::vector<int> calls;
    std::shared_ptr<Subscription> second;
    auto first = counter.objectWillChange().sink([&] {
        calls.push_back(1);
        // Dropped during the send, so the second receiver is skipped while the third still runs.
        second.reset();
    });
    second = counter.objectWillChange().sink([&] { calls.push_back(2); });
    auto third = counter.objectWillChange().sink([&] { calls.push_back(3); });

    counter.count = 1;

    EXPECT_EQ(calls, (std::vector<int> { 1, 3 }));
}

} // namespace
