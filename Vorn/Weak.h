#pragma once

#include <memory>

// One weak reference, for lists that must not keep what they list alive.
template <class T>
class Weak {
public:
    explicit Weak(const std::shared_ptr<T>& value)
        : m_value(value)
    {
    }

    // Null once the object has been released.
    std::shared_ptr<T> value() const { return m_value.lock(); }

private:
    std::weak_ptr<T> m_value;
};
