/*
 * Keeps registrations under a mutex and mirrors their count into an atomic, so didChangeValue can
 * skip unwatched objects. Delivery copies the matching handlers and flags under the lock. It then
 * calls them unlocked, each only if its observer is still alive and its registration still active.
 */
#include "platform/foundation/KeyValueObserving.h"

#include <algorithm>

void KeyValueObservable::addObserver(const std::shared_ptr<void>& observer, const std::string& keyPath, Handler handler)
{
    // A null observer or an empty handler is ignored without registering.
    if (!observer || !handler)
        return;
    std::lock_guard lock(m_mutex);
    // Released observers are pruned on each add, so the list does not grow with them.
    std::erase_if(m_entries, [](const Entry& entry) { return entry.observer.expired(); });
    m_entries.push_back({observer, observer.get(), keyPath, std::make_shared<Handler>(std::move(handler)),
                         std::make_shared<std::atomic<bool>>(true)});
    entriesChanged();
}

void KeyValueObservable::removeObserver(const void* observer, const std::string& keyPath)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [&](const Entry& entry) {
        if (entry.identity != observer || entry.keyPath != keyPath)
            return false;
        *entry.active = false;
        return true;
    });
    entriesChanged();
}

bool KeyValueObservable::hasObservers(const std::string& keyPath) const
{
    std::lock_guard lock(m_mutex);
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const Entry& entry) { return entry.keyPath == keyPath && !entry.observer.expired(); });
}

void KeyValueObservable::deliverChange(const std::string& keyPath, std::any oldValue, std::any newValue)
{
    struct Delivery {
        std::weak_ptr<void> observer;
        std::shared_ptr<Handler> handler;
        std::shared_ptr<std::atomic<bool>> active;
    };
    std::vector<Delivery> deliveries;
    {
        std::lock_guard lock(m_mutex);
        // Pruning here also lowers the count, so once every observer is gone, later changes return
        // early.
        std::erase_if(m_entries, [](const Entry& entry) { return entry.observer.expired(); });
        entriesChanged();
        for (const Entry& entry : m_entries) {
            if (entry.keyPath != keyPath)
                continue;
            deliveries.push_back({entry.observer, entry.handler, entry.active});
        }
    }
    const KeyValueChange change{std::move(oldValue), std::move(newValue)};
    for (const Delivery& delivery : deliveries) {
        // Held only while its own handler runs, so that a release elsewhere
        // takes effect for the rest of this delivery.
        const auto observer = delivery.observer.lock();
        if (observer && *delivery.active)
            (*delivery.handler)(keyPath, change);
    }
}
