#pragma once

#include "platform/foundation/Value.h"

#include <functional>
#include <memory>
#include <string>

// The resolve/reject pair of an exported method whose JavaScript call returns
// a promise. Copies share one state: the first settlement wins and later ones
// are ignored. Any thread may settle; JavaScript sees the result on the
// JavaScript thread. A resolver dropped without settling leaves its promise
// pending for good.
//
// reject(code, message, error) gives JavaScript an Error whose `code` and
// `message` are those; an error value other than undefined (a dictionary
// describing the native error) becomes its `nativeError` property.
class PromiseResolver {
public:
    using ResolveFunction = std::function<void(Value value)>;
    using RejectFunction = std::function<void(std::string code, std::string message, Value error)>;

    PromiseResolver() = default;
    PromiseResolver(ResolveFunction resolve, RejectFunction reject);

    // No value resolves with undefined.
    void resolve(Value value = {}) const;
    void reject(std::string code, std::string message, Value error = {}) const;
    bool isSettled() const;
    explicit operator bool() const { return m_state != nullptr; }

private:
    struct State;
    std::shared_ptr<State> m_state;
};
