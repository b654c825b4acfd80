/*
 * Builds the trackable view and, after every batch of props, registers it with the view tracker as
 * both the tracked view and its listener, under a condition built from its current props.
 */
#include "Vorn/TrackableView.h"

#include "Vorn/ViewableConditions.h"
#include "glimmerwell/Glimmerwell/ViewTracker.h"

std::shared_ptr<TrackableView> TrackableView::create()
{
    return adopt(new TrackableView);
}

TrackableView::TrackableView()
    : ComponentView(CGRectZero)
{
}

void TrackableView::didSetProps(const std::vector<std::string>&)
{
    auto self = std::static_pointer_cast<TrackableView>(shared_from_this());
    std::shared_ptr<ViewCondition> condition;
    // Which props changed is ignored; the current values alone decide the rule and its thresholds.
    if (m_immediate)
        condition = ImmediateViewableCondition::create(self, m_visibleDuration, m_minPercentage);
    else
        condition = ScrollViewableCondition::create(self, m_minPercentage);
    trackView(self, self, { condition });
}
