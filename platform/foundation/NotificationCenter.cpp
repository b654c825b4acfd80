/*
 * Keeps registrations in a map ordered by an increasing number, with a multimap from observer
 * address to numbers for removal. A post first prunes expired observers. It then collects matching
 * handlers with strong observer references under the lock and calls them unlocked. Each delivery
 * holds its handler weakly, so erasing the entry during the post cancels it.
 */
#include "platform/foundation/NotificationCenter.h"

#include "platform/foundation/Environment.h"

#include <iterator>

NSNotificationCenter& NSNotificationCenter::defaultCenter()
{
    return Environment::current().notificationCenter();
}

void NSNotificationCenter::addObserver(const std::shared_ptr<void>& observer, const std::string& name, const void* object, Handler handler)
{
    std::lock_guard lock(m_mutex);
    // Numbers only increase, so map order is the order of adding.
    const uint64_t number = m_nextEntry++;
    // The address is kept apart from the weak pointer, so removal by address still works after the
    // observer is released.
    m_entries.emplace(number, Entry { observer, observer.get(), name, object, std::make_shared<Handler>(std::move(handler)) });
    m_byObserver.emplace(observer.get(), number);
}

std::shared_ptr<void> NSNotificationCenter::addObserverForName(const std::string& name, const void* object, Handler handler)
{
    // The token carries no data; its lifetime alone bounds the registration.
    auto token = std::make_shared<int>(0);
    addObserver(token, name, object, std::move(handler));
    return token;
}

void NSNotificationCenter::removeObserver(const void* observer)
{
    std::lock_guard lock(m_mutex);
    auto [first, last] = m_byObserver.equal_range(observer);
    for (auto registration = first; registration != last; ++registration)
        m_entries.erase(registration->second);
    m_byObserver.erase(first, last);
}

void NSNotificationCenter::removeObserver(const void* observer, const std::string& name)
{
    std::lock_guard lock(m_mutex);
    auto [first, last] = m_byObserver.equal_range(observer);
    while (first != last) {
        auto entry = m_entries.find(first->second);
        // Registrations of this observer for other names stay; an index record whose entry is
        // already gone is dropped.
        if (entry != m_entries.end() && entry->second.name != name) {
            ++first;
            continue;
        }
        if (entry != m_entries.end())
            m_entries.erase(entry);
        first = m_byObserver.erase(first);
    }
}

// Removes only this entry's own index record, found by its number, since one observer may hold
// several registrations.
void NSNotificationCenter::erase(Entries::iterator entry)
{
    auto [first, last] = m_byObserver.equal_range(entry->second.identity);
    for (auto registration = first; registration != last; ++registration) {
        if (registration->second == entry->first) {
            m_byObserver.erase(registration);
            break;
        }
    }
    m_entries.erase(entry);
}

bool NSNotificationCenter::hasRegistrations(const void* observer)
{
    std::lock_guard lock(m_mutex);
    return m_byObserver.contains(observer);
}

void NSNotificationCenter::post(const NSNotification& notification)
{
    struct Delivery {
        std::shared_ptr<void> observer; // keeps the observer alive while its handler runs
        std::weak_ptr<Handler> handler;
    };
    std::vector<Delivery> deliveries;
    {
        std::lock_guard lock(m_mutex);
        for (auto entry = m_entries.begin(); entry != m_entries.end();) {
            // Taken first because erasing invalidates the current iterator.
            auto next = std::next(entry);
            if (entry->second.observer.expired())
                erase(entry);
            entry = next;
        }
        for (const auto& [number, entry] : m_entries) {
            if (entry.name != notification.name)
                continue;
            // A registration with no sender matches any sender; otherwise the sender's address
            // must match.
            if (entry.object && entry.object != notification.object)
                continue;
            if (auto observer = entry.observer.lock())
                deliveries.push_back({ std::move(observer), entry.handler });
        }
    }
    for (const auto& delivery : deliveries) {
        // A handler removed by an earlier handler of the same post is gone: not called.
        if (auto handler = delivery.handler.lock())
            (*handler)(notification);
    }
}

void NSNotificationCenter::post(const std::string& name, const void* object, Value userInfo)
{
    post(NSNotification { name, object, std::move(userInfo) });
}
