#pragma once

#include <any>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct KeyValueChange {
    std::any oldValue;
    std::any newValue;
};

// Mixin for objects with observable properties. Observers are held weakly and
// dropped once released. Changes are delivered synchronously on the thread
// that reports them, in registration order, with no lock held, so a handler
// may add or remove observers (a registration removed during a delivery is not
// called later in that delivery; one added is called from the next change).
class KeyValueObservable {
public:
    using Handler = std::function<void(const std::string& keyPath, const KeyValueChange& change)>;

    KeyValueObservable() = default;
    KeyValueObservable(const KeyValueObservable&) = delete;
    KeyValueObservable& operator=(const KeyValueObservable&) = delete;

    void addObserver(const std::shared_ptr<void>& observer, const std::string& keyPath, Handler handler);
    void removeObserver(const void* observer, const std::string& keyPath);
    bool hasObservers(const std::string& keyPath) const;

protected:
    ~KeyValueObservable() = default;

    // Called by the owner after a property changed. Most objects are watched
    // by nobody: a change to one of them copies no values and takes no lock.
    template <class T>
    void didChangeValue(const std::string& keyPath, const T& oldValue, const T& newValue)
    {
        if (m_entryCount.load(std::memory_order_acquire) == 0)
            return;
        deliverChange(keyPath, std::any(oldValue), std::any(newValue));
    }

private:
    struct Entry {
        std::weak_ptr<void> observer;
        const void* identity;
        std::string keyPath;
        std::shared_ptr<Handler> handler;
        // Cleared on removal so a delivery already under way skips it.
        std::shared_ptr<std::atomic<bool>> active;
    };
    void deliverChange(const std::string& keyPath, std::any oldValue, std::any newValue);
    // Called with the mutex held after m_entries changed.
    void entriesChanged() { m_entryCount.store(m_entries.size(), std::memory_order_release); }

    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
    std::atomic<size_t> m_entryCount = 0;
};
