#pragma once

#include "platform/foundation/Value.h"

#include <memory>
#include <string>

class EventDispatcher;

// An event prop of a native view: calling it sends the dictionary to the
// JavaScript handler that the view's props name for this event. The framework
// hands a view a set event when JavaScript gives a handler and an empty one
// when it takes the handler away; calling an empty event does nothing. Any
// thread may call it.
class DirectEvent {
public:
    DirectEvent() = default;
    DirectEvent(std::weak_ptr<EventDispatcher> dispatcher, int reactTag, std::string eventName);

    void operator()(Value::Dictionary payload = {}) const;
    explicit operator bool() const { return !m_eventName.empty(); }

    int reactTag() const { return m_reactTag; }
    const std::string& eventName() const { return m_eventName; }

private:
    std::weak_ptr<EventDispatcher> m_dispatcher;
    int m_reactTag = 0;
    std::string m_eventName;
};
