#pragma once

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/WeakBind.h"

#include <memory>
#include <utility>

// How a condition's notice to the main queue refers to the condition.
enum class NoticeHold {
    // The usual way: a condition released before the notice runs gets none.
    Weak,
    // For the notices of reset(): the tracker drops the condition right after,
    // and the notice must still arrive.
    Strong,
};

// Runs `notice(condition)` on the main queue.
template <class Condition, class Notice>
void postNotice(const std::shared_ptr<Condition>& condition, NoticeHold hold, Notice notice)
{
    if (hold == NoticeHold::Strong) {
        DispatchQueue::main()->async([condition, notice = std::move(notice)] { notice(*condition); });
        return;
    }
    DispatchQueue::main()->async(weakBind(condition, std::move(notice)));
}

// Thresholds above 100 become 100, then those at or below 0 become 0; NaN stays.
inline float clampedPercentage(float percentage)
{
    if (percentage > 100)
        percentage = 100;
    if (percentage <= 0)
        percentage = 0;
    return percentage;
}
