/*
 * Keeps one serial queue per Environment, tagged with its label under the address of s_queueKey.
 * That tag tells whether code already runs on the queue, so perform and performAndWait can run
 * work inline.
 */
#include "glimmerwell/Glimmerwell/QueueManager.h"

#include "platform/foundation/Environment.h"

#include <string>

namespace {

const char s_queueKey = 0;

} // namespace

const std::shared_ptr<DispatchQueue>& QueueManager::queue()
{
    struct Viewability {
        Viewability() { queue->setSpecific(queueKey(), std::make_shared<std::string>(kLabel)); }
        std::shared_ptr<DispatchQueue> queue = DispatchQueue::createSerial(kLabel);
    };
    return Environment::current().shared<Viewability>().queue;
}

const void* QueueManager::queueKey()
{
    return &s_queueKey;
}

bool QueueManager::isCurrent()
{
    auto label = DispatchQueue::currentSpecific(queueKey());
    // No tag means another queue or thread. Comparing the label rejects a queue tagged under the
    // same key with another value.
    return label && *static_cast<const std::string*>(label.get()) == kLabel;
}

void QueueManager::perform(DispatchBlock work)
{
    if (isCurrent())
        work();
    else
        queue()->async(std::move(work));
}

void QueueManager::performAndWait(const DispatchBlock& work)
{
    if (isCurrent())
        work();
    else
        queue()->sync(work);
}
