#pragma once

#include <memory>

class UIView;

// Told on the main queue when a tracked view's visible percentage rises above
// zero and when it falls back to zero (or the tracker resets it). Trackers
// hold their listener weakly.
class ViewabilityListener {
public:
    virtual ~ViewabilityListener() = default;

    virtual void viewabilityDidStart(const std::shared_ptr<UIView>& view) = 0;
    // `maxPercentage`: the highest percentage the tracker measured since it
    // was made, -1 when it never measured.
    virtual void viewabilityDidEnd(const std::shared_ptr<UIView>& view, float maxPercentage) = 0;
};
