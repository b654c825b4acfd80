#include "glimmerwell/Glimmerwell/QueueManager.h"

#include <string>

namespace {

const char s_queueKey = 0;

} // namespace

const std::shared_ptr<DispatchQueue>& QueueManager::queue()
{
    static const auto* queue = [] {
        auto* made = new std::shared_ptr<DispatchQueue>(DispatchQueue::createSerial(kLabel));
        (*made)->setSpecific(queueKey(), std::make_shared<std::string>(kLabel));
        return made;
    }();
    return *queue;
}

const void* QueueManager::queueKey()
{
    return &s_queueKey;
}

bool QueueManager::isCurrent()
{
    auto label = DispatchQueue::currentSpecific(queueKey());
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
