#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// One receiver of a publisher's announcements. It stays subscribed for as
// long as someone holds it: the publisher keeps only a weak reference, so
// dropping the subscription is how an observer unsubscribes.
class Subscription {
public:
    explicit Subscription(std::function<void()> receive)
        : m_receive(std::move(receive))
    {
    }

private:
    friend class ObservableObjectPublisher;
    std::function<void()> m_receive;
};

// Announces "will change" to its subscribers, in the order they subscribed.
// A subscription dropped while an announcement is under way (by an earlier
// receiver) is not called. Main thread only.
class ObservableObjectPublisher {
public:
    ObservableObjectPublisher() = default;
    ObservableObjectPublisher(const ObservableObjectPublisher&) = delete;
    ObservableObjectPublisher& operator=(const ObservableObjectPublisher&) = delete;

    [[nodiscard]] std::shared_ptr<Subscription> sink(std::function<void()> receive);
    void send();

private:
    std::vector<std::weak_ptr<Subscription>> m_subscriptions;
};

// A model that views observe (through ObservedObject). Subclasses are
// reference types made by their own create(); their Published properties
// announce through objectWillChange().
class ObservableObject {
public:
    ObservableObject() = default;
    ObservableObject(const ObservableObject&) = delete;
    ObservableObject& operator=(const ObservableObject&) = delete;
    virtual ~ObservableObject() = default;

    ObservableObjectPublisher& objectWillChange() { return m_objectWillChange; }

private:
    ObservableObjectPublisher m_objectWillChange;
};

// A property of an ObservableObject: every assignment announces that the
// object will change, before the value is stored and whether or not it
// differs from the current one. Declared as a member of its object, which it
// refers to for as long as both live.
template <class T>
class Published {
public:
    Published(ObservableObject& object, T initial)
        : m_object(object)
        , m_value(std::move(initial))
    {
    }
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    Published& operator=(T value)
    {
        m_object.objectWillChange().send();
        m_value = std::move(value);
        return *this;
    }

    const T& get() const { return m_value; }
    operator const T&() const { return m_value; }

private:
    ObservableObject& m_object;
    T m_value;
};
