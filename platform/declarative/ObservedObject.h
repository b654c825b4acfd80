#pragma once

#include "platform/declarative/ObservableObject.h"

#include <concepts>
#include <functional>
#include <memory>
#include <utility>

// A view's reference to a model it observes: the host evaluates the view's
// body again after each announcement of the model. The view holds the model
// strongly; the model holds nothing of the view or the host.
template <std::derived_from<ObservableObject> T>
class ObservedObject {
public:
    explicit ObservedObject(std::shared_ptr<T> object)
        : m_object(std::move(object))
    {
    }

    T* operator->() const { return m_object.get(); }
    T& operator*() const { return *m_object; }
    const std::shared_ptr<T>& get() const { return m_object; }

    // For the host (see View.h). A null object announces nothing.
    std::shared_ptr<Subscription> subscribe(std::function<void()> receive) const
    {
        return m_object ? m_object->objectWillChange().sink(std::move(receive)) : nullptr;
    }
    // A new value observes whatever object it was given.
    void inherit(const ObservedObject&) { }

private:
    std::shared_ptr<T> m_object;
};
