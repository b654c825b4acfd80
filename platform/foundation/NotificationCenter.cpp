#include "platform/foundation/NotificationCenter.h"

#include "platform/foundation/Environment.h"

#include <algorithm>

NSNotificationCenter& NSNotificationCenter::defaultCenter()
{
    return Environment::current().notificationCenter();
}

void NSNotificationCenter::addObserver(const std::shared_ptr<void>& observer, const std::string& name, const void* object, Handler handler)
{
    std::lock_guard lock(m_mutex);
    m_entries.push_back(Entry { observer, observer.get(), name, object, std::make_shared<Handler>(std::move(handler)) });
}

std::shared_ptr<void> NSNotificationCenter::addObserverForName(const std::string& name, const void* object, Handler handler)
{
    auto token = std::make_shared<int>(0);
    addObserver(token, name, object, std::move(handler));
    return token;
}

void NSNotificationCenter::removeObserver(const void* observer)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [&](const Entry& entry) { return entry.identity == observer; });
}

void NSNotificationCenter::removeObserver(const void* observer, const std::string& name)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [&](const Entry& entry) { return entry.identity == observer && entry.name == name; });
}

bool NSNotificationCenter::hasRegistrations(const void* observer)
{
    std::lock_guard lock(m_mutex);
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& entry) { return entry.identity == observer; });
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
        std::erase_if(m_entries, [](const Entry& entry) { return entry.observer.expired(); });
        for (const auto& entry : m_entries) {
            if (entry.name != notification.name)
                continue;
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
