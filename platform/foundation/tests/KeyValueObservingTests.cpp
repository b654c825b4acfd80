/*
 * Tests KeyValueObservable on a single thread: delivery in registration order, removal of one key
 * path, dropping of released observers, and handlers that change registrations during a delivery.
 * Slider calls didChangeValue with the old and new values for two key paths. The fixture's
 * recorder turns each delivery into one log line, and each test compares the whole log.
 */
#include "platform/foundation/KeyValueObserving.h"

#include "platform/foundation/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

class Slider : public KeyValueObservable {
public:
    void setValue(int value)
    {
        // The old value is read before the store so the change can carry both values.
        const int old = m_value;
        m_value = value;
        didChangeValue("value", old, value);
    }

    void setLabel(const std::string& label)
    {
        std::string old = m_label;
        m_label = label;
        didChangeValue("label", old, label);
    }

private:
    int m_value = 0;
    std::string m_label;
};

// The tests only send int or std::string values. Any other type makes the second any_cast throw
// std::bad_any_cast.
std::string describe(const std::any& value)
{
    if (const int* number = std::any_cast<int>(&value))
        return std::to_string(*number);
    // Strings are quoted so that an empty label shows up as "" in the log.
    return '"' + std::any_cast<std::string>(value) + '"';
}

class KeyValueObservingTest : public testing::Test {
protected:
    // Each delivery is logged as "who keyPath old->new".
    KeyValueObservable::Handler recorder(const std::string& who)
    {
        // The fixture outlives every registration made in a test.
        return [this, who](const std::string& keyPath, const KeyValueChange& change) {
            m_log.push_back(who + ' ' + keyPath + ' ' + describe(change.oldValue) + "->" + describe(change.newValue));
        };
    }

    // Declared before m_slider, so the environment is built before the slider and destroyed after
    // it.
    TestEnvironment env;
    Slider m_slider;
    std::vector<std::string> m_log;
};

using Log = std::vector<std::string>;

} // namespace

// Order follows registration, not observer identity. second registered first, so it comes first in
// each value change. The label change goes only to first.
TEST_F(KeyValueObservingTest, DeliversOldAndNewValuesInRegistrationOrder)
{
    auto first = std::make_shared<int>();
    auto second = std::make_shared<int>();
    EXPECT_FALSE(m_slider.hasObservers("value"));
    m_slider.addObserver(second, "value", recorder("second"));
    m_slider.addObserver(first, "value", recorder("first"));
    m_slider.addObserver(first, "label", recorder("first"));
    EXPECT_TRUE(m_slider.hasObservers("value"));
    EXPECT_TRUE(m_slider.hasObservers("label"));

    m_slider.setValue(3);
    m_slider.setLabel("on");
    m_slider.setValue(5);
    // First change: second then first. The label change reaches only first. The second value
    // change carries 3 as its old value.
    EXPECT_EQ(m_log, (Log{"second value 0->3", "first value 0->3", "first label \"\"->\"on\"", "second value 3->5", "first value 3->5"}));
}

TEST_F(KeyValueObservingTest, RemovalEndsOneKeyPathOfOneObserver)
{
    auto first = std::make_shared<int>();
    auto second = std::make_shared<int>();
    m_slider.addObserver(first, "value", recorder("first"));
    m_slider.addObserver(first, "label", recorder("first"));
    m_slider.addObserver(second, "value", recorder("second"));

    m_slider.removeObserver(first.get(), "value");
    // second never observed "label", so this removal changes nothing.
    m_slider.removeObserver(second.get(), "label");
    m_slider.setValue(1);
    m_slider.setLabel("x");
    EXPECT_EQ(m_log, (Log{"second value 0->1", "first label \"\"->\"x\""}));

    // Removing second's last "value" registration leaves that key path with no observers, while
    // first's label registration remains.
    m_slider.removeObserver(second.get(), "value");
    EXPECT_FALSE(m_slider.hasObservers("value"));
    EXPECT_TRUE(m_slider.hasObservers("label"));
}

TEST_F(KeyValueObservingTest, ReleasedObserverIsNoLongerCalled)
{
    auto kept = std::make_shared<int>();
    auto released = std::make_shared<int>();
    m_slider.addObserver(released, "value", recorder("released"));
    m_slider.addObserver(kept, "value", recorder("kept"));
    m_slider.addObserver(released, "label", recorder("released"));

    // Resetting the only owner ends both of released's registrations, which hasObservers already
    // reflects before any change is sent.
    released.reset();
    EXPECT_FALSE(m_slider.hasObservers("label"));
    m_slider.setValue(2);
    m_slider.setLabel("y");
    EXPECT_EQ(m_log, Log{"kept value 0->2"});
}

TEST_F(KeyValueObservingTest, HandlersMayChangeRegistrationsDuringDelivery)
{
    auto once = std::make_shared<int>();
    auto later = std::make_shared<int>();
    auto victim = std::make_shared<int>();
    auto added = std::make_shared<int>();
    // A handler that removes itself, one that removes a later observer and
    // adds a new one, and a nested change: none may deadlock or skip ahead.
    m_slider.addObserver(once, "value", [&](const std::string& keyPath, const KeyValueChange& change) {
        recorder("once")(keyPath, change);
        m_slider.removeObserver(once.get(), "value");
    });
    m_slider.addObserver(later, "value", [&](const std::string& keyPath, const KeyValueChange& change) {
        recorder("later")(keyPath, change);
        m_slider.removeObserver(victim.get(), "value");
        m_slider.addObserver(added, "value", recorder("added"));
        if (std::any_cast<int>(change.newValue) == 1)
            m_slider.setLabel("nested");
    });
    m_slider.addObserver(victim, "value", recorder("victim"));
    m_slider.addObserver(later, "label", recorder("later"));

    // In this change, once logs and removes itself. later removes victim before victim's turn, so
    // victim is skipped. later also adds added, which is not called in this same round. The nested
    // setLabel reaches later's label handler at once, inside the value delivery.
    m_slider.setValue(1);
    EXPECT_EQ(m_log, (Log{"once value 0->1", "later value 0->1", "later label \"\"->\"nested\""}));

    m_log.clear();
    m_slider.setValue(2);
    // once and victim are gone. added, registered during the first change, is now called. later
    // registers it again during this delivery, yet only one added line appears.
    EXPECT_EQ(m_log, (Log{"later value 1->2", "added value 1->2"}));
}
