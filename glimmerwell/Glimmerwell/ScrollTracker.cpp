/*
 * Watches the scroll view's contentOffset by key-value observation and, on the viewability queue,
 * turns each change into a scroll of the trackers below. Their frames are shifted by the change
 * and remeasured as scrolling, and a cancellable work item remeasures them as idle once changes
 * stop. The baseline offset is set at construction, after each propagated change, and through
 * readWithFrame whenever the scroll view's frame is read.
 */
#include "glimmerwell/Glimmerwell/ScrollTracker.h"

#include "glimmerwell/Glimmerwell/QueueManager.h"
#include "platform/foundation/WeakBind.h"
#include "platform/uikit/UIScrollView.h"

#include <any>
#include <cmath>

namespace {

const char* const kContentOffset = "contentOffset";

bool onlyMovesTheOrigin(const KeyValueChange& change)
{
    // A value that is not a CGRect is not taken as origin-only, so the change goes on to the base
    // handling.
    const auto* oldBounds = std::any_cast<CGRect>(&change.oldValue);
    const auto* newBounds = std::any_cast<CGRect>(&change.newValue);
    return oldBounds && newBounds && oldBounds->size == newBounds->size;
}

} // namespace

std::shared_ptr<ScrollTracker> ScrollTracker::create(const std::shared_ptr<UIScrollView>& scrollView)
{
    return adopt<ScrollTracker>(scrollView);
}

ScrollTracker::ScrollTracker(const std::shared_ptr<UIScrollView>& scrollView)
    : ViewTracker(scrollView)
    , m_scrollView(scrollView)
    , m_lastScrollOffset(scrollView->contentOffset())
{
}

void ScrollTracker::init()
{
    ViewTracker::init();
    if (auto scrollView = m_scrollView.lock())
        startObserving(*scrollView, kContentOffset);
}

ScrollTracker::~ScrollTracker()
{
    // Usually the scroll view has gone first: it is what keeps the tracker.
    if (auto scrollView = m_scrollView.lock())
        scrollView->removeObserver(this, kContentOffset);
}

void ScrollTracker::observeValue(const std::string& keyPath, const void* object, const KeyValueChange& change)
{
    auto scrollView = m_scrollView.lock();
    if (!scrollView) {
        ViewTracker::observeValue(keyPath, object, change);
        return;
    }
    if (object == static_cast<const KeyValueObservable*>(scrollView.get()) && keyPath == kContentOffset) {
        // Read when notified and passed by value, so the queue works with that offset.
        const CGPoint offset = scrollView->contentOffset();
        QueueManager::perform(weakBind(std::static_pointer_cast<ScrollTracker>(shared_from_this()), &ScrollTracker::contentOffsetChanged, offset));
        return;
    }
    if (object == static_cast<const KeyValueObservable*>(scrollView->layer().get()) && keyPath == "bounds" && onlyMovesTheOrigin(change))
        return;
    ViewTracker::observeValue(keyPath, object, change);
}

std::function<void()> ScrollTracker::readWithFrame()
{
    auto scrollView = m_scrollView.lock();
    if (!scrollView)
        return nullptr;
    const CGPoint offset = scrollView->contentOffset();
    // The caller runs the block only while it holds the tracker.
    return [this, offset] { m_lastScrollOffset = offset; };
}

void ScrollTracker::contentOffsetChanged(CGPoint offset)
{
    // While hidden, offsets are ignored and the baseline is kept; the next frame read resets it.
    if (!isVisible())
        return;
    // The delta is baseline minus offset: scrolling from 0 to 50 gives -50, which moves the
    // content up by 50.
    const double dx = m_lastScrollOffset.x - offset.x;
    const double dy = m_lastScrollOffset.y - offset.y;
    // Skipped changes leave the baseline as it was. With a throttle of 1, offsets 0.4, 0.8 and 1.2
    // fire once, with a delta of -1.2.
    if (std::fabs(dx) < m_throttle && std::fabs(dy) < m_throttle)
        return;
    propagateScrollState(ScrollState::scrolling(CGPointMake(dx, dy)));
    m_lastScrollOffset = offset;
    scheduleScrollIdleTask();
}

void ScrollTracker::propagateScrollState(const ScrollState& state)
{
    for (const auto& child : children()) {
        if (state.isScrolling())
            child->offset(state.delta(), state);
        else
            child->updateViewabilityRecursively(state);
    }
}

void ScrollTracker::scheduleScrollIdleTask()
{
    // Each change cancels the pending idle pass, so idle is measured kIdleDelay after the last
    // change only.
    if (m_scrollIdleTask)
        m_scrollIdleTask->cancel();
    auto self = std::static_pointer_cast<ScrollTracker>(shared_from_this());
    m_scrollIdleTask = DispatchWorkItem::create(weakBind(self, &ScrollTracker::propagateScrollState, ScrollState::idle()));
    QueueManager::queue()->after(kIdleDelay, m_scrollIdleTask);
}
