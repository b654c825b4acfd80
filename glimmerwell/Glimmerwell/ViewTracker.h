#pragma once

#include "glimmerwell/Glimmerwell/ScrollState.h"
#include "glimmerwell/Glimmerwell/TrackerMemory.h"
#include "glimmerwell/Glimmerwell/ViewCondition.h"
#include "glimmerwell/Glimmerwell/ViewabilityListener.h"
#include "platform/foundation/KeyValueObserving.h"
#include "platform/graphics/Geometry.h"
#include "platform/quartzcore/PlaneMap.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CALayer;
class UIView;

// Measures how much of one tracked view is on screen. Trackers form a tree
// that mirrors the view hierarchy with untracked views left out: a tracker's
// parent is the tracker of its view's nearest tracked ancestor, and its
// visible rectangle is its window rectangle clipped by the parent's visible
// rectangle.
//
// Lifetime and threads: the view retains its tracker; the tracker holds its
// view, listener and parent weakly and reaches its children only through weak
// references. All tracker state lives on the viewability queue (QueueManager);
// UIKit is read only on the main thread. Work in flight between the two holds
// the tracker weakly and does nothing once it has gone, except the parent
// lookup, which holds the tracker and then the parent it found until the
// child is attached. removeNode() is the only operation that waits for the queue.
class ViewTracker : public std::enable_shared_from_this<ViewTracker> {
public:
    // Main thread.
    static std::shared_ptr<ViewTracker> create(const std::shared_ptr<UIView>& view);
    virtual ~ViewTracker();

    // Any thread.
    std::shared_ptr<UIView> view() const { return m_view.lock(); }

    // Any thread; the work runs on the viewability queue.
    void addNode();
    void removeNode();
    void showTree();
    void hideTree();
    // The old conditions are reset; the new ones get the last measurement at
    // once, if the tracker is visible and has measured, so that a condition
    // that replaces a met one need not wait for the view to move.
    void setConditions(std::vector<std::shared_ptr<ViewCondition>> conditions);
    // Any thread; the listener is stored on the main queue.
    void setListener(const std::shared_ptr<ViewabilityListener>& listener);

    // The viewability queue.
    virtual void updateViewability(const ScrollState& state);
    virtual float visiblePercentage();
    virtual void resetViewability();
    virtual void addChild(const std::shared_ptr<ViewTracker>& child);
    virtual void hideRecursively();
    virtual void updateViewabilityRecursively(const ScrollState& state);
    virtual void offset(CGPoint delta, const ScrollState& state);

    // Any thread: what the application's activity notifications do.
    void appWillResignActive();
    void appDidBecomeActive();

    // State, read on the viewability queue.
    CGRect absoluteFrame() const { return m_absoluteFrame; }
    CGRect visibleFrame() const { return m_visibleFrame; }
    float lastPercentage() const { return m_lastPercentage; }
    float maxPercentage() const { return m_maxPercentage; }
    bool isVisible() const { return m_isVisible; }
    std::shared_ptr<ViewTracker> parent() const { return m_parent.lock(); }
    // The live children, in the order they were added.
    std::vector<std::shared_ptr<ViewTracker>> children() const;
    const std::vector<std::shared_ptr<ViewCondition>>& conditions() const { return m_conditions; }

protected:
    // Main thread. Subclasses make themselves through adopt(), which runs init().
    explicit ViewTracker(const std::shared_ptr<UIView>& view);
    // The tracker shares one allocation with its reference counts: a scroll
    // walks thousands of trackers, locking each, and that is mostly waiting
    // for memory.
    template <class T, class... Args>
    static std::shared_ptr<T> adopt(Args&&... args)
    {
        struct Made : T {
            explicit Made(Args&&... made)
                : T(std::forward<Args>(made)...)
            {
            }
        };
        std::shared_ptr<T> owned = std::allocate_shared<Made>(TrackerAllocator<Made>(), std::forward<Args>(args)...);
        static_cast<ViewTracker*>(owned.get())->init();
        return owned;
    }
    // Main thread, once the tracker is owned: observes the application's
    // activity, attaches the tracker and observes the layer's geometry.
    virtual void init();

    // A key-value observation this tracker registered, on the thread that
    // made the change. `object` identifies the observed object.
    virtual void observeValue(const std::string& keyPath, const void* object, const KeyValueChange& change);
    // Registers this tracker, held weakly, for `keyPath` of `object`;
    // changes reach observeValue() with the object's address as KeyValueObservable.
    void startObserving(KeyValueObservable& object, const std::string& keyPath);

    // Main thread, right after the frame was read: what else to store with
    // it. The block runs on the queue when the frame is stored, while the
    // tracker is held.
    virtual std::function<void()> readWithFrame();

private:
    // What refreshing the frame does with its descendants.
    enum class Descendants { KeepHidden, Show };
    // A frame read on the main thread: the view's bounds and how they map
    // into the parent tracker's view (when that view is an ancestor) or
    // else straight into the window.
    struct FrameRead {
        CGRect bounds;
        PlaneMap map;
        bool intoParent;
        // The parent's bounds origin as the map saw it: a scroll view's
        // moves with its content offset.
        CGPoint parentOrigin;
        std::function<void()> readAlong;
    };
    // A child's read that waits for this tracker's map to the window.
    struct Parked {
        std::weak_ptr<ViewTracker> child;
        FrameRead read;
        std::function<void(bool refreshed)> completion;
    };

    // The queue: remeasures this tracker, then refreshes each live child's
    // frame; hidden children are shown first when asked.
    void refreshSubtree(Descendants descendants);
    // Reads the view's window rectangle on the main thread; then, on the
    // queue, stores it and remeasures the subtree if the tracker is visible.
    void refreshFrame(Descendants descendants);
    // Remeasures this tracker and its live descendants with `state`, after
    // `move` on each, parents first and siblings in the order they were
    // added, without recursing on depth. A child is clipped by the visible frame its parent was
    // just given, not by looking its parent up again.
    template <class Move>
    void remeasureSubtree(const ScrollState& state, Move move);
    // What visiblePercentage() and updateViewability() do, against the
    // parent's visible frame `clip` (none: the tracker's own frame).
    float percentageWithin(const CGRect* clip);
    void measure(const ScrollState& state, const CGRect* clip);
    // Main thread.
    static FrameRead readFrame(const UIView& view, const UIView* parentView);
    // The queue: what a read brings back.
    void frameArrived(FrameRead read, const std::weak_ptr<ViewTracker>& parentAsked, bool beforeParentMap, std::function<void(bool refreshed)> completion);
    // Reads only the map to the window, for children waiting on it.
    void readMapForChildren();
    // A child's map to the window, composed from this tracker's; none
    // while this tracker has none.
    std::optional<PlaneMap> mapForChild(const FrameRead& read) const;
    // Stores the frames of the children parked on this tracker, and of
    // theirs, now that its map is known (or drops them when it is not).
    void releaseParked();
    void storeFrame(const FrameRead& read, const PlaneMap& map);
    void attach();
    void findParentTracker(std::function<void(const std::shared_ptr<ViewTracker>&)> completion);
    void detachFromParent();
    // Leaves an empty entry where a child was, and drops the empty and dead
    // entries once they are half of them: a long list whose rows leave one
    // by one costs each row a constant, not a search of its siblings.
    void childLeft(ViewTracker& child);
    // A child was released; its entry is dead.
    void childDied();
    void dropDeadChildren();
    void refreshAbsoluteFrame(std::function<void(bool refreshed)> completion);
    void frameRefreshed(bool refreshed, Descendants descendants);
    void layerGeometryChanged();
    void notifyViewabilityStarted();
    void notifyViewabilityEnded(float maxPercentage);

    // What a scroll reads and writes for every tracker comes first, in as
    // few cache lines as it fits.
    bool m_isVisible = true;
    float m_lastPercentage = -1;
    CGRect m_absoluteFrame = CGRectZero;
    CGRect m_visibleFrame = CGRectZero;
    // How far scrolling has moved the frame since it was stored (see m_toWindow).
    CGPoint m_scrolled { 0, 0 };
    float m_maxPercentage = -1;
    ScrollState m_lastState = ScrollState::idle();
    // In the order they were added, so that siblings are visited in a fixed order.
    std::vector<std::weak_ptr<ViewTracker>> m_children;
    std::vector<std::shared_ptr<ViewCondition>> m_conditions;
    std::weak_ptr<ViewTracker> m_parent;
    // Where this tracker's entry is among its parent's children.
    size_t m_indexInParent = 0;
    // Entries of m_children that are empty or dead, or about to be.
    size_t m_deadChildren = 0;

    std::weak_ptr<ViewabilityListener> m_listener; // main thread
    const std::weak_ptr<UIView> m_view;
    std::shared_ptr<CALayer> m_viewLayer;
    // How the view's coordinates map into the window's as of the last frame
    // stored: children's frames are composed from it (and m_scrolled)
    // instead of each converting up to the window.
    std::optional<PlaneMap> m_toWindow;
    CGPoint m_boundsOrigin { 0, 0 };
    // Reads requested and not yet stored or dropped.
    int m_readsAwaited = 0;
    // Its read is parked on the parent, to be stored, measured and passed
    // down with the parent's map: a refresh of the parent's subtree need not
    // read it again, which would start a second pass down a chain.
    bool m_isParked = false;
    // Reads in flight that were asked for before the parent had a map: they
    // will be stored with it and passed down, as parked ones are.
    int m_readsBeforeParentMap = 0;
    std::vector<Parked> m_parked;
};

// The tracker of a view, if it has one. Main thread.
std::shared_ptr<ViewTracker> viewTracker(const UIView& view);

// Gives the view a tracker (a ScrollTracker for a UIScrollView) with these
// conditions and listener, or hands them to the tracker it already has. Does
// nothing until tracking is switched on (Glimmer::ignite). Main thread.
void trackView(const std::shared_ptr<UIView>& view, const std::shared_ptr<ViewabilityListener>& listener,
    std::vector<std::shared_ptr<ViewCondition>> conditions);
