#include "framework/ResponseCallback.h"

#include <atomic>
#include <utility>

struct ResponseCallback::State {
    std::atomic<bool> called { false };
    // Only the caller that flips `called` touches it.
    Delivery delivery;
};

ResponseCallback::ResponseCallback(Delivery delivery)
    : m_state(std::make_shared<State>())
{
    m_state->delivery = std::move(delivery);
}

void ResponseCallback::operator()(Value::Array arguments) const
{
    if (!m_state || m_state->called.exchange(true))
        return;
    // Dropped once used: it may hold the JavaScript function alive.
    auto delivery = std::exchange(m_state->delivery, nullptr);
    if (delivery)
        delivery(std::move(arguments));
}

bool ResponseCallback::wasCalled() const
{
    return m_state && m_state->called.load();
}
