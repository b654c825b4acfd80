#pragma once

#include "platform/declarative/ObservableObject.h"

#include <concepts>
#include <functional>
#include <memory>
#include <utility>

template <std::equality_comparable T>
class Binding;

// A view's own value, kept by the host from one evaluation of the view to the
// next at the same place (the first value's initial value wins). Setting a
// value equal to the current one does nothing; a different one makes the host
// evaluate the view's body again. Copies share the value. Main thread only.
template <std::equality_comparable T>
class State {
public:
    explicit State(T initial)
        : m_storage(std::make_shared<Storage>(std::move(initial)))
    {
    }

    const T& get() const { return m_storage->value; }
    void set(T value) const { m_storage->set(std::move(value)); }
    Binding<T> binding() const { return Binding<T>(m_storage); }

    // For the host (see View.h).
    std::shared_ptr<Subscription> subscribe(std::function<void()> receive) const
    {
        return m_storage->willChange.sink(std::move(receive));
    }
    void inherit(const State& previous) { m_storage = previous.m_storage; }

private:
    friend class Binding<T>;

    struct Storage {
        explicit Storage(T initial)
            : value(std::move(initial))
        {
        }
        void set(T newValue)
        {
            if (newValue == value)
                return;
            willChange.send();
            value = std::move(newValue);
        }

        T value;
        ObservableObjectPublisher willChange;
    };

    std::shared_ptr<Storage> m_storage;
};

// Reads and writes a State from elsewhere (a representable's coordinator),
// with the State's rules. Holds the value strongly, not the view or the host.
template <std::equality_comparable T>
class Binding {
public:
    const T& get() const { return m_storage->value; }
    void set(T value) const { m_storage->set(std::move(value)); }

private:
    friend class State<T>;
    using Storage = typename State<T>::Storage;

    explicit Binding(std::shared_ptr<Storage> storage)
        : m_storage(std::move(storage))
    {
    }

    std::shared_ptr<Storage> m_storage;
};
