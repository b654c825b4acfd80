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

    // Called by the owner after a property changed.
    void didChangeValue(const std::string& keyPath, std::any oldValue, std::any newValue);

private:
    struct Entry {
        std::weak_ptr<void> observer;
        const void* identity;
        std::string keyPath;
        std::shared_ptr<Handler> handler;
        // Cleared on removal so a delivery already under way skips it.
        std::shared_ptr<std::atomic<bool>> active;
    };
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
};
