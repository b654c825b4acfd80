#pragma once

#include "platform/foundation/Value.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

struct NSNotification {
    std::string name;
    // The sender, compared by identity; null when the poster named none.
    const void* object = nullptr;
    Value userInfo;
};

// The default notification centre. Observers are registered by name and an
// optional sender (null: any sender) and are called synchronously on the
// posting thread, in the order they were added. An observer is held weakly:
// once it is released it is no longer called and its entries are dropped.
class NSNotificationCenter {
public:
    using Handler = std::function<void(const NSNotification&)>;

    static NSNotificationCenter& defaultCenter();

    // `observer` identifies the registration for removal and bounds its life.
    void addObserver(const std::shared_ptr<void>& observer, const std::string& name, const void* object, Handler handler);
    // Block form: the registration lasts as long as the returned token.
    std::shared_ptr<void> addObserverForName(const std::string& name, const void* object, Handler handler);

    // Removes every registration of `observer` (for `name`, when given).
    void removeObserver(const void* observer);
    void removeObserver(const void* observer, const std::string& name);
    // Whether any registration of `observer` is still held, released or not:
    // a released observer's entries stay until the next post drops them.
    bool hasRegistrations(const void* observer);

    void post(const NSNotification& notification);
    void post(const std::string& name, const void* object = nullptr, Value userInfo = {});

private:
    struct Entry {
        std::weak_ptr<void> observer;
        const void* identity;
        std::string name;
        const void* object;
        std::shared_ptr<Handler> handler;
    };
    using Entries = std::map<uint64_t, Entry>;
    void erase(Entries::iterator entry);

    std::mutex m_mutex;
    // By registration number, so that posting follows the order of adding.
    Entries m_entries;
    // Registrations by observer, so that removing one is not a scan of all.
    std::unordered_multimap<const void*, uint64_t> m_byObserver;
    uint64_t m_nextEntry = 0;
};
