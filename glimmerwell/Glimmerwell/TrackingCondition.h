#pragma once

#include "glimmerwell/Glimmerwell/ConditionNotice.h"
#include "glimmerwell/Glimmerwell/ViewCondition.h"

#include <cstdint>
#include <memory>

// Measures viewings: from the first measurement at or above minPercentage to
// the first below it. Reports each viewing's start, then at its end whether
// it lasted at least minDuration (counted in whole seconds) and its length
// and highest percentage. The highest percentage is kept across viewings
// until reset(). Subclasses override the three callbacks, which come on the
// main queue; times are seconds since 1970, durations milliseconds.
//
// reset() during a viewing ends it as a measurement below the threshold
// would, with notices delivered even though the tracker drops the condition,
// so every viewabilityStarted() is followed by a viewabilityEnded().
class TrackingCondition : public ViewCondition, public std::enable_shared_from_this<TrackingCondition> {
public:
    void evaluate(const ScrollState& state, float viewPercentage) final;
    void reset() final;

    // Read on the viewability queue.
    float minPercentage() const { return m_minPercentage; }
    int64_t minDuration() const { return m_minDuration; }
    double startTime() const { return m_startTime; }
    float maxPercentage() const { return m_maxPercentage; }
    float lastPercentage() const { return m_lastPercentage; }

protected:
    TrackingCondition(float minPercentage, int64_t minDuration);

    virtual void conditionMet(double startTime, int64_t visibleDuration, float maxPercentage) = 0;
    virtual void viewabilityStarted() = 0;
    virtual void viewabilityEnded(double startTime, double duration, float maxPercentage) = 0;

private:
    void endViewing(NoticeHold hold);
    void evaluateDuration(double startTime, NoticeHold hold);

    const float m_minPercentage;
    const int64_t m_minDuration;
    double m_startTime = -1;
    float m_maxPercentage = 0;
    float m_lastPercentage = -1;
};
