/*
 * Sends an event payload under the view's tag and event name through a weakly held dispatcher.
 */
#include "framework/DirectEvent.h"

#include "framework/EventDispatcher.h"

DirectEvent::DirectEvent(std::weak_ptr<EventDispatcher> dispatcher, int reactTag, std::string eventName)
    : m_dispatcher(std::move(dispatcher))
    , m_reactTag(reactTag)
    , m_eventName(std::move(eventName))
{
}

void DirectEvent::operator()(Value::Dictionary payload) const
{
    if (m_eventName.empty())
        return;
    // If the dispatcher is already gone, the event is dropped without any notice.
    if (auto dispatcher = m_dispatcher.lock())
        dispatcher->sendEvent(m_reactTag, m_eventName, std::move(payload));
}
