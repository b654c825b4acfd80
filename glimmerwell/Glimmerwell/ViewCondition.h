#pragma once

#include "glimmerwell/Glimmerwell/ScrollState.h"

// A rule fed with every measurement of a tracked view. Both operations are
// called on the viewability queue.
class ViewCondition {
public:
    virtual ~ViewCondition() = default;

    // One measurement: the scroll state and the visible percentage, 0 to 100.
    virtual void evaluate(const ScrollState& state, float viewPercentage) = 0;
    // The tracker is about to drop this condition and will not evaluate it again.
    virtual void reset() = 0;
};
