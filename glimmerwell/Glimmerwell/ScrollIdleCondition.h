#pragma once

#include "glimmerwell/Glimmerwell/ConditionNotice.h"
#include "glimmerwell/Glimmerwell/ViewCondition.h"

#include <memory>

// Met once the view shows at least minPercentage in a measurement taken while
// nothing scrolls; fails at the first measurement below it, scrolling or not.
// Subclasses override both callbacks, which come on the main queue; all other
// state lives on the viewability queue.
//
// reset() of a met condition ends it: it posts conditionFailed(), holding the
// condition until the notice has run, so every conditionMet() is followed by
// a conditionFailed() even when the tracker replaces the condition.
class ScrollIdleCondition : public ViewCondition, public std::enable_shared_from_this<ScrollIdleCondition> {
public:
    void evaluate(const ScrollState& state, float viewPercentage) final;
    void reset() final;

    // Read on the viewability queue.
    float minPercentage() const { return m_minPercentage; }
    bool isMet() const { return m_isMet; }
    float lastPercentage() const { return m_lastPercentage; }

protected:
    explicit ScrollIdleCondition(float minPercentage);

    virtual void conditionMet() = 0;
    virtual void conditionFailed() = 0;

private:
    void success();
    void failure(NoticeHold hold);

    const float m_minPercentage;
    bool m_isMet = false;
    float m_lastPercentage = -1;
};
