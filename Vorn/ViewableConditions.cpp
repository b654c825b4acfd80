/*
 * Builds the two viewability conditions from the trackable view's optional props and relays their
 * callbacks as the view's events. The helpers turn JavaScript numbers into the float percentage
 * and the whole-millisecond duration that the conditions take.
 */
#include "Vorn/ViewableConditions.h"

#include "Vorn/TrackableView.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// As a 32-bit float; values beyond 0...100 only need to stay beyond it, as the
// condition clamps them.
float percentageFrom(std::optional<double> number)
{
    if (!number)
        return TrackableView::kDefaultMinPercentage;
    // Any value above 100, infinity included, becomes 101, and any value below 0 becomes -1; an
    // absent value gives 80.
    if (*number > 100)
        return 101;
    if (*number < 0)
        return -1;
    return static_cast<float>(*number);
}

// Whole milliseconds, the fraction dropped; NaN counts as 0 and infinities as
// the largest durations there are.
int64_t durationFrom(std::optional<double> number)
{
    if (!number)
        return TrackableView::kDefaultVisibleDuration;
    if (std::isnan(*number))
        return 0;
    // 9.2e18 sits just under the largest int64, so the cast stays in range. For example, 12.9
    // gives 12 and -3.5 gives -3.
    constexpr double kLimit = 9.2e18;
    return static_cast<int64_t>(std::clamp(*number, -kLimit, kLimit));
}

// The getter is passed as a member pointer so one helper serves both events; an unset handler
// sends nothing.
void send(const std::weak_ptr<TrackableView>& weakView, const DirectEvent& (TrackableView::*event)() const)
{
    auto view = weakView.lock();
    if (!view)
        return;
    if (const auto& handler = ((*view).*event)())
        handler(Value::Dictionary {});
}

} // namespace

std::shared_ptr<ImmediateViewableCondition> ImmediateViewableCondition::create(const std::shared_ptr<TrackableView>& view,
    std::optional<double> minDuration, std::optional<double> minPercentage)
{
    // The constructors are private, so make_shared cannot reach them.
    return std::shared_ptr<ImmediateViewableCondition>(
        new ImmediateViewableCondition(view, durationFrom(minDuration), percentageFrom(minPercentage)));
}

// The base takes the percentage first, then the duration.
ImmediateViewableCondition::ImmediateViewableCondition(const std::shared_ptr<TrackableView>& view, int64_t minDuration, float minPercentage)
    : ViewabilityCondition(minPercentage, minDuration)
    , m_view(view)
{
}

void ImmediateViewableCondition::conditionMet()
{
    send(m_view, &TrackableView::onStarted);
}

void ImmediateViewableCondition::conditionFailed()
{
    send(m_view, &TrackableView::onEnded);
}

std::shared_ptr<ScrollViewableCondition> ScrollViewableCondition::create(const std::shared_ptr<TrackableView>& view, std::optional<double> minPercentage)
{
    return std::shared_ptr<ScrollViewableCondition>(new ScrollViewableCondition(view, percentageFrom(minPercentage)));
}

ScrollViewableCondition::ScrollViewableCondition(const std::shared_ptr<TrackableView>& view, float minPercentage)
    : ScrollIdleCondition(minPercentage)
    , m_view(view)
{
}

void ScrollViewableCondition::conditionMet()
{
    send(m_view, &TrackableView::onStarted);
}

void ScrollViewableCondition::conditionFailed()
{
    send(m_view, &TrackableView::onEnded);
}
