#pragma once

#include "glimmerwell/Glimmerwell/ScrollIdleCondition.h"
#include "glimmerwell/Glimmerwell/ViewabilityCondition.h"

#include <memory>
#include <optional>

class TrackableView;

// The trackable view's two rules. Each refers to its view weakly and turns
// the condition's callbacks into the view's `onStarted` and `onEnded` events;
// a view released meanwhile gets nothing.

// At least minPercentage (80 when absent) visible for an unbroken
// minDuration milliseconds (10 when absent; a fraction is dropped).
class ImmediateViewableCondition : public ViewabilityCondition {
public:
    static std::shared_ptr<ImmediateViewableCondition> create(const std::shared_ptr<TrackableView>& view,
        std::optional<double> minDuration, std::optional<double> minPercentage);

protected:
    void conditionMet() override;
    void conditionFailed() override;

private:
    ImmediateViewableCondition(const std::shared_ptr<TrackableView>& view, int64_t minDuration, float minPercentage);

    std::weak_ptr<TrackableView> m_view;
};

// At least minPercentage (80 when absent) visible in a measurement taken
// while nothing scrolls.
class ScrollViewableCondition : public ScrollIdleCondition {
public:
    static std::shared_ptr<ScrollViewableCondition> create(const std::shared_ptr<TrackableView>& view, std::optional<double> minPercentage);

protected:
    void conditionMet() override;
    void conditionFailed() override;

private:
    ScrollViewableCondition(const std::shared_ptr<TrackableView>& view, float minPercentage);

    std::weak_ptr<TrackableView> m_view;
};
