#pragma once

#include "platform/foundation/Value.h"

#include <functional>
#include <memory>
#include <string>

class DispatchQueue;

// Carries events of mounted views to JavaScript: each event is handed, on
// the JavaScript thread and in the order sent, to the handler that the view's
// JavaScript side registered under the event's name. Any thread may send.
class EventDispatcher {
public:
    // Runs on the JavaScript thread.
    using Receiver = std::function<void(int reactTag, const std::string& eventName, const Value::Dictionary& payload)>;

    static std::shared_ptr<EventDispatcher> create(std::shared_ptr<DispatchQueue> javaScriptQueue, Receiver receiver);
    EventDispatcher(std::shared_ptr<DispatchQueue> javaScriptQueue, Receiver receiver);

    void sendEvent(int reactTag, std::string eventName, Value::Dictionary payload);

private:
    std::shared_ptr<DispatchQueue> m_javaScriptQueue;
    // Shared with the posted blocks, so a dispatcher released meanwhile still delivers what it sent.
    std::shared_ptr<const Receiver> m_receiver;
};
