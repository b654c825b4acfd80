/*
 * Tracks one viewing at a time through m_startTime, which is positive only during a viewing. A
 * measurement that crosses the threshold upward starts a viewing; one that crosses it downward, or
 * a reset, ends it. Ending posts the met notice, when the viewing lasted long enough, ahead of the
 * end notice on the main queue.
 */
#include "glimmerwell/Glimmerwell/TrackingCondition.h"

#include "platform/foundation/Clock.h"

TrackingCondition::TrackingCondition(float minPercentage, int64_t minDuration)
    : m_minPercentage(clampedPercentage(minPercentage))
    , m_minDuration(minDuration)
{
}

void TrackingCondition::evaluate(const ScrollState&, float viewPercentage)
{
    if (viewPercentage >= m_maxPercentage)
        m_maxPercentage = viewPercentage;
    if (viewPercentage >= m_minPercentage && m_startTime <= 0) {
        m_startTime = wallTime();
        postNotice(shared_from_this(), NoticeHold::Weak, [](TrackingCondition& condition) { condition.viewabilityStarted(); });
    } else if (viewPercentage < m_minPercentage && m_startTime > 0) {
        endViewing(NoticeHold::Weak);
    }
    m_lastPercentage = viewPercentage;
}

void TrackingCondition::reset()
{
    if (m_startTime > 0)
        endViewing(NoticeHold::Strong);
    m_startTime = -1;
    m_maxPercentage = 0;
}

void TrackingCondition::endViewing(NoticeHold hold)
{
    const double now = wallTime();
    const double startTime = m_startTime;
    // Exact milliseconds here: a viewing of 1.9 s reports 1900 as its length, though it counts as
    // 1000 against minDuration.
    const double duration = (now - startTime) * 1000;
    const float maxPercentage = m_maxPercentage;
    evaluateDuration(startTime, hold);
    postNotice(shared_from_this(), hold, [startTime, duration, maxPercentage](TrackingCondition& condition) {
        condition.viewabilityEnded(startTime, duration, maxPercentage);
    });
    m_startTime = -1;
}

void TrackingCondition::evaluateDuration(double startTime, NoticeHold hold)
{
    if (!(startTime > 0))
        return;
    // Whole seconds only: a viewing of 1.9 s counts as 1000 ms.
    const int64_t visibleDuration = static_cast<int64_t>(wallTime() - startTime) * 1000;
    // With minDuration 2000, a viewing of 2.5 s counts as 2000 and is met; one of 1.9 s counts as
    // 1000 and is not.
    if (visibleDuration < m_minDuration)
        return;
    const float maxPercentage = m_maxPercentage;
    postNotice(shared_from_this(), hold, [startTime, visibleDuration, maxPercentage](TrackingCondition& condition) {
        condition.conditionMet(startTime, visibleDuration, maxPercentage);
    });
}
