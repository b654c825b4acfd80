/*
 * Keeps a publisher's subscribers as weak references and calls the live ones in the order they
 * subscribed; both entry points assert that they run on the main thread.
 */
#include "platform/declarative/ObservableObject.h"

#include "platform/foundation/Dispatch.h"

#include <algorithm>

std::shared_ptr<Subscription> ObservableObjectPublisher::sink(std::function<void()> receive)
{
    assertMainThread("ObservableObjectPublisher::sink");
    // Expired entries are pruned only here, when someone subscribes, so the list does not keep
    // growing with dropped subscriptions.
    std::erase_if(m_subscriptions, [](const auto& subscription) { return subscription.expired(); });
    auto subscription = std::make_shared<Subscription>(std::move(receive));
    m_subscriptions.push_back(subscription);
    return subscription;
}

void ObservableObjectPublisher::send()
{
    assertMainThread("ObservableObjectPublisher::send");
    // Receivers may subscribe or drop subscriptions meanwhile.
    const auto subscriptions = m_subscriptions;
    // lock() fails for a subscription that an earlier receiver dropped during this send, even
    // though the copy still lists it, so that subscription is skipped.
    for (const auto& weak : subscriptions) {
        if (const auto subscription = weak.lock())
            subscription->m_receive();
    }
}
