/*
 * Posts each event to the JavaScript queue, where the receiver is then called with the tag, name
 * and payload.
 */
#include "framework/EventDispatcher.h"

#include "platform/foundation/Dispatch.h"

std::shared_ptr<EventDispatcher> EventDispatcher::create(std::shared_ptr<DispatchQueue> javaScriptQueue, Receiver receiver)
{
    return std::make_shared<EventDispatcher>(std::move(javaScriptQueue), std::move(receiver));
}

EventDispatcher::EventDispatcher(std::shared_ptr<DispatchQueue> javaScriptQueue, Receiver receiver)
    : m_javaScriptQueue(std::move(javaScriptQueue))
    , m_receiver(std::make_shared<const Receiver>(std::move(receiver)))
{
}

void EventDispatcher::sendEvent(int reactTag, std::string eventName, Value::Dictionary payload)
{
    // The block holds its own copy of the receiver pointer and takes ownership of the name and
    // payload, so after posting it does not refer back to the dispatcher.
    m_javaScriptQueue->async([receiver = m_receiver, reactTag, eventName = std::move(eventName), payload = std::move(payload)] {
        // An empty receiver function makes delivery a no-op.
        if (*receiver)
            (*receiver)(reactTag, eventName, payload);
    });
}
