#pragma once

#include "platform/foundation/Dispatch.h"

#include <memory>

// Owner of the viewability queue: the one serial queue on which all tracker
// and condition state lives. Work submitted from code already running on it
// runs inline, so a chain of tracker operations completes in one pass.
class QueueManager {
public:
    static constexpr const char* kLabel = "Glimmerwell.viewabilityQueue";

    // Made on first use, from any thread; its specific value for queueKey() is its label.
    static const std::shared_ptr<DispatchQueue>& queue();
    static const void* queueKey();

    static bool isCurrent();
    // Inline when already on the queue, else asynchronously.
    static void perform(DispatchBlock work);
    // Inline when already on the queue, else synchronously. Safe from the main
    // thread because work on the queue never waits for the main thread.
    static void performAndWait(const DispatchBlock& work);
};
