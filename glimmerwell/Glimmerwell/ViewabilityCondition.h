#pragma once

#include "glimmerwell/Glimmerwell/ConditionNotice.h"
#include "glimmerwell/Glimmerwell/ViewCondition.h"
#include "platform/foundation/Dispatch.h"

#include <cstdint>
#include <memory>

// Met once the view has shown at least minPercentage, without a single
// measurement below it, for minDuration milliseconds; fails at the first
// measurement below it. The wait is a task on the viewability queue, so even
// a zero duration is met only when that task runs. Subclasses override both
// callbacks, which come on the main queue.
//
// reset() cancels a pending wait and, like ScrollIdleCondition, ends a met
// condition with a conditionFailed() that is delivered even though the
// tracker drops the condition.
class ViewabilityCondition : public ViewCondition, public std::enable_shared_from_this<ViewabilityCondition> {
public:
    void evaluate(const ScrollState& state, float viewPercentage) final;
    void reset() final;

    // Read on the viewability queue.
    float minPercentage() const { return m_minPercentage; }
    int64_t minDuration() const { return m_minDuration; }
    bool isMet() const { return m_isMet; }
    bool isPercentageMet() const { return m_isPercentageMet; }
    float lastPercentage() const { return m_lastPercentage; }

protected:
    ViewabilityCondition(float minPercentage, int64_t minDuration);

    virtual void conditionMet() = 0;
    virtual void conditionFailed() = 0;

private:
    void scheduleSuccessTask();
    void cancelWait();
    void success();
    void failure(NoticeHold hold);

    const float m_minPercentage;
    const int64_t m_minDuration;
    float m_lastPercentage = -1;
    bool m_isMet = false;
    bool m_isPercentageMet = false;
    std::shared_ptr<DispatchWorkItem> m_successTask;
};
