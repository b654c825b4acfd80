#pragma once

#include "glimmerwell/Glimmerwell/ViewTracker.h"
#include "platform/foundation/Dispatch.h"

#include <memory>

class UIScrollView;

// The tracker of a scroll view. When the content offset changes, the
// trackers below it are not re-read from UIKit: their frames are moved by the
// change and remeasured as scrolling, and once the offset has rested for
// kIdleDelay they are remeasured as idle. Movements under the throttle on
// both axes add up until one axis reaches it.
//
// Each time the scroll view's frame is read, the content offset is read with
// it, so the movements that count start from what the frames then show
// (after a hidden spell, for instance, during which offsets are ignored).
//
// The scroll view's own place does not change when it scrolls, so a bounds
// change of its layer that only moves the origin (which is what scrolling
// is) is left to the content-offset path; any other change of its layer's
// position or bounds is handled as for every tracker.
class ScrollTracker : public ViewTracker {
public:
    static constexpr double kIdleDelay = 0.3;

    // Main thread.
    static std::shared_ptr<ScrollTracker> create(const std::shared_ptr<UIScrollView>& scrollView);
    ~ScrollTracker() override;

    // The viewability queue.
    void contentOffsetChanged(CGPoint offset);
    virtual void scheduleScrollIdleTask();
    virtual void propagateScrollState(const ScrollState& state);

    // Read on the viewability queue.
    CGPoint lastScrollOffset() const { return m_lastScrollOffset; }
    double throttle() const { return m_throttle; }

protected:
    explicit ScrollTracker(const std::shared_ptr<UIScrollView>& scrollView);
    void init() override;
    void observeValue(const std::string& keyPath, const void* object, const KeyValueChange& change) override;
    std::function<void()> readWithFrame() override;

private:
    const std::weak_ptr<UIScrollView> m_scrollView;
    std::shared_ptr<DispatchWorkItem> m_scrollIdleTask;
    CGPoint m_lastScrollOffset;
    double m_throttle = 1.0;
};
