/*
 * Tracks whether a view stays at or above a percentage threshold for a set time. evaluate() starts
 * a delayed task on the first reading that reaches the threshold. A reading below the threshold
 * cancels that task and fails a met condition. The task sets m_isMet and posts success. reset()
 * cancels the wait and fails a met condition with a strong hold.
 */
#include "glimmerwell/Glimmerwell/ViewabilityCondition.h"

#include "glimmerwell/Glimmerwell/QueueManager.h"
#include "platform/foundation/WeakBind.h"

ViewabilityCondition::ViewabilityCondition(float minPercentage, int64_t minDuration)
    : m_minPercentage(clampedPercentage(minPercentage))
    , m_minDuration(minDuration)
{
}

void ViewabilityCondition::evaluate(const ScrollState&, float viewPercentage)
{
    // Once met, readings at or above the threshold change nothing. A NaN reading passes neither
    // comparison, so only m_lastPercentage records it.
    if (!m_isMet && viewPercentage >= m_minPercentage) {
        const bool wasPercentageMet = m_isPercentageMet;
        m_isPercentageMet = true;
        if (!wasPercentageMet)
            scheduleSuccessTask();
    } else if (viewPercentage < m_minPercentage) {
        cancelWait();
        if (m_isMet) {
            m_isMet = false;
            failure(NoticeHold::Weak);
        }
    }
    m_lastPercentage = viewPercentage;
}

void ViewabilityCondition::reset()
{
    cancelWait();
    if (!m_isMet)
        return;
    m_isMet = false;
    // The hold is Strong here but Weak in evaluate, so the failed notice outlives a condition
    // released right after its reset.
    failure(NoticeHold::Strong);
}

void ViewabilityCondition::cancelWait()
{
    const bool wasPercentageMet = m_isPercentageMet;
    m_isPercentageMet = false;
    if (wasPercentageMet && m_successTask)
        m_successTask->cancel();
}

void ViewabilityCondition::scheduleSuccessTask()
{
    m_successTask = DispatchWorkItem::create(weakBind(weak_from_this(), [](ViewabilityCondition& self) {
        // Skips the success if a reading below the threshold cleared the flag before the task ran.
        if (!self.m_isPercentageMet)
            return;
        self.m_isMet = true;
        self.success();
    }));
    // minDuration is in milliseconds, so 1500 becomes a 1.5 second delay.
    QueueManager::queue()->after(static_cast<double>(m_minDuration) / 1000.0, m_successTask);
}

void ViewabilityCondition::success()
{
    postNotice(shared_from_this(), NoticeHold::Weak, [](ViewabilityCondition& condition) { condition.conditionMet(); });
}

void ViewabilityCondition::failure(NoticeHold hold)
{
    postNotice(shared_from_this(), hold, [](ViewabilityCondition& condition) { condition.conditionFailed(); });
}
