#pragma once

#include "platform/foundation/Value.h"

#include <functional>
#include <memory>

// The callback argument of an exported method: called once with an array of
// values, which JavaScript receives as the function's arguments. Copies share
// one state, so only the first call of any copy is delivered; later calls are
// ignored. Any thread may call it; delivery to JavaScript happens on the
// JavaScript thread. An empty callback ignores every call.
class ResponseCallback {
public:
    using Delivery = std::function<void(Value::Array arguments)>;

    ResponseCallback() = default;
    explicit ResponseCallback(Delivery delivery);

    void operator()(Value::Array arguments = {}) const;
    explicit operator bool() const { return m_state != nullptr; }
    bool wasCalled() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};
