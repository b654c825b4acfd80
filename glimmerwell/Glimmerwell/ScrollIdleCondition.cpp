/*
 * Works as a two-state rule: unmet until an idle measurement reaches the threshold, then met until
 * any measurement falls below it. With a threshold of 50, scrolling at 60 leaves it unmet, idle at
 * 60 meets it, scrolling at 70 keeps it met, and 40 fails it.
 */
#include "glimmerwell/Glimmerwell/ScrollIdleCondition.h"

ScrollIdleCondition::ScrollIdleCondition(float minPercentage)
    : m_minPercentage(clampedPercentage(minPercentage))
{
}

void ScrollIdleCondition::evaluate(const ScrollState& state, float viewPercentage)
{
    if (m_isMet) {
        if (viewPercentage < m_minPercentage) {
            m_isMet = false;
            failure(NoticeHold::Weak);
        }
    } else if (state.isIdle() && viewPercentage >= m_minPercentage) {
        m_isMet = true;
        success();
    }
    m_lastPercentage = viewPercentage;
}

void ScrollIdleCondition::reset()
{
    // An unmet condition posts nothing on reset.
    if (!m_isMet)
        return;
    m_isMet = false;
    failure(NoticeHold::Strong);
}

void ScrollIdleCondition::success()
{
    postNotice(shared_from_this(), NoticeHold::Weak, [](ScrollIdleCondition& condition) { condition.conditionMet(); });
}

void ScrollIdleCondition::failure(NoticeHold hold)
{
    postNotice(shared_from_this(), hold, [](ScrollIdleCondition& condition) { condition.conditionFailed(); });
}
