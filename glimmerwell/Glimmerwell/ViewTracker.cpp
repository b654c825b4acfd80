#include "glimmerwell/Glimmerwell/ViewTracker.h"

#include "glimmerwell/Glimmerwell/Glimmer.h"
#include "glimmerwell/Glimmerwell/QueueManager.h"
#include "glimmerwell/Glimmerwell/ScrollTracker.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/WeakBind.h"
#include "platform/quartzcore/CALayer.h"
#include "platform/quartzcore/PlaneMap.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>

namespace {

// The address of this variable is the key under which a view keeps its tracker.
const char s_trackerKey = 0;

const char* const kPosition = "position";
const char* const kBounds = "bounds";

// Compares without taking a strong reference, so that comparing never ends up
// releasing a tracker.
bool isSameTracker(const std::weak_ptr<ViewTracker>& entry, const std::weak_ptr<ViewTracker>& tracker)
{
    return !entry.owner_before(tracker) && !tracker.owner_before(entry);
}

double area(const CGRect& rect)
{
    const CGRect standard = CGRectStandardize(rect);
    return standard.size.width * standard.size.height;
}

// How a layer maps its own coordinates into its superlayer's.
PlaneMap toSuperlayer(const CALayer& layer)
{
    const CGRect bounds = layer.bounds();
    const CGPoint anchor { bounds.origin.x + layer.anchorPoint().x * bounds.size.width,
        bounds.origin.y + layer.anchorPoint().y * bounds.size.height };
    return PlaneMap::translation(-anchor.x, -anchor.y).then(PlaneMap::of(layer.transform())).then(PlaneMap::translation(layer.position().x, layer.position().y));
}

// From a layer's coordinates into the space its tree's root is positioned in.
PlaneMap toPositionedSpace(std::shared_ptr<CALayer> layer)
{
    PlaneMap map = PlaneMap::translation(0, 0);
    for (; layer; layer = layer->superlayer())
        map = map.then(toSuperlayer(*layer));
    return map;
}

} // namespace


std::shared_ptr<ViewTracker> ViewTracker::create(const std::shared_ptr<UIView>& view)
{
    return adopt<ViewTracker>(view);
}

ViewTracker::ViewTracker(const std::shared_ptr<UIView>& view)
    : m_view(view)
{
    assertMainThread("ViewTracker::ViewTracker");
}

void ViewTracker::init()
{
    auto& center = NSNotificationCenter::defaultCenter();
    center.addObserver(shared_from_this(), UIApplicationWillResignActiveNotification, nullptr,
        weakBind(weak_from_this(), [](ViewTracker& self, const NSNotification&) { self.appWillResignActive(); }));
    center.addObserver(shared_from_this(), UIApplicationDidBecomeActiveNotification, nullptr,
        weakBind(weak_from_this(), [](ViewTracker& self, const NSNotification&) { self.appDidBecomeActive(); }));
    addNode();
    auto view = m_view.lock();
    startObserving(*view->layer(), kPosition);
    startObserving(*view->layer(), kBounds);
    m_viewLayer = view->layer();
}

ViewTracker::~ViewTracker()
{
    // The parent's entry for this tracker is dead already and is skipped;
    // dropping it need not be waited for. (Waiting could deadlock: the last
    // reference may go on the queue's own thread after a block has run.)
    QueueManager::perform(weakBind(std::move(m_parent), &ViewTracker::childDied));
    // Children whose frames waited for this tracker's map stop waiting.
    // Posted, not run inline: this may be the release of a parent while
    // its parked children are being stored.
    if (!m_parked.empty()) {
        QueueManager::queue()->async([parked = std::move(m_parked)] {
            for (const auto& entry : parked) {
                if (auto child = entry.child.lock()) {
                    --child->m_readsAwaited;
                    child->m_isParked = false;
                    child->releaseParked();
                }
            }
        });
    }
    if (m_viewLayer) {
        m_viewLayer->removeObserver(this, kPosition);
        m_viewLayer->removeObserver(this, kBounds);
        // A tracker may go last on the queue; layers are released on the main thread.
        if (!isMainThread())
            DispatchQueue::main()->async([layer = std::move(m_viewLayer)] { });
    }
    NSNotificationCenter::defaultCenter().removeObserver(this);
}

void ViewTracker::startObserving(KeyValueObservable& object, const std::string& keyPath)
{
    const void* identity = &object;
    object.addObserver(shared_from_this(), keyPath, weakBind(weak_from_this(), [identity](ViewTracker& self, const std::string& keyPath, const KeyValueChange& change) {
        self.observeValue(keyPath, identity, change);
    }));
}

void ViewTracker::observeValue(const std::string& keyPath, const void* object, const KeyValueChange&)
{
    auto view = m_view.lock();
    if (!view || !view->layer() || object != static_cast<const KeyValueObservable*>(view->layer().get()))
        return;
    if (keyPath == kPosition || keyPath == kBounds)
        QueueManager::perform(weakBind(weak_from_this(), &ViewTracker::layerGeometryChanged));
}

void ViewTracker::addNode()
{
    QueueManager::perform(weakBind(weak_from_this(), &ViewTracker::attach));
}

void ViewTracker::attach()
{
    if (m_parent.lock())
        return;
    findParentTracker([self = shared_from_this()](const std::shared_ptr<ViewTracker>& parent) {
        if (parent)
            parent->addChild(self);
    });
}

void ViewTracker::findParentTracker(std::function<void(const std::shared_ptr<ViewTracker>&)> completion)
{
    // Holds the tracker strongly (through the completion) until the child is attached.
    DispatchQueue::main()->async([weakSelf = weak_from_this(), completion = std::move(completion)] {
        std::shared_ptr<ViewTracker> found;
        auto self = weakSelf.lock();
        auto view = self ? self->m_view.lock() : nullptr;
        if (view) {
            for (auto ancestor = view->superview(); ancestor && !found; ancestor = ancestor->superview())
                found = viewTracker(*ancestor);
        }
        QueueManager::perform([completion, found] { completion(found); });
    });
}

void ViewTracker::addChild(const std::shared_ptr<ViewTracker>& child)
{
    // A child whose earlier lookup found another parent leaves it, so that it
    // is measured and moved through one parent only.
    auto oldParent = child->m_parent.lock();
    if (oldParent && oldParent.get() != this)
        child->detachFromParent();
    // A child whose parent is this one already has its entry.
    if (oldParent.get() != this) {
        child->m_indexInParent = m_children.size();
        m_children.push_back(child);
    }
    child->m_parent = weak_from_this();
    // Under a hidden tracker nobody sees the child: it starts hidden and is
    // measured once its tree is shown.
    if (!m_isVisible && child->m_isVisible)
        child->hideRecursively();
    if (child->m_isVisible)
        child->refreshFrame(Descendants::KeepHidden);
}

void ViewTracker::removeNode()
{
    QueueManager::performAndWait(weakBind(weak_from_this(), &ViewTracker::detachFromParent));
}

void ViewTracker::detachFromParent()
{
    auto parent = m_parent.lock();
    if (!parent)
        return;
    parent->childLeft(*this);
    m_parent.reset();
}

void ViewTracker::childLeft(ViewTracker& child)
{
    const size_t index = child.m_indexInParent;
    if (index < m_children.size() && isSameTracker(m_children[index], child.weak_from_this())) {
        m_children[index].reset();
        childDied();
    }
}

void ViewTracker::childDied()
{
    ++m_deadChildren;
    if (m_deadChildren * 2 >= m_children.size())
        dropDeadChildren();
}

void ViewTracker::dropDeadChildren()
{
    // Held until the list is whole again: the last release of a child runs
    // its destructor here, which reports its death to this tracker.
    std::vector<std::shared_ptr<ViewTracker>> live;
    live.reserve(m_children.size() - std::min(m_deadChildren, m_children.size()));
    for (size_t i = 0; i < m_children.size(); ++i) {
        auto child = m_children[i].lock();
        if (!child)
            continue;
        child->m_indexInParent = live.size();
        if (i != live.size())
            m_children[live.size()] = std::move(m_children[i]);
        live.push_back(std::move(child));
    }
    m_children.resize(live.size());
    m_deadChildren = 0;
}

std::vector<std::shared_ptr<ViewTracker>> ViewTracker::children() const
{
    std::vector<std::shared_ptr<ViewTracker>> live;
    live.reserve(m_children.size());
    for (const auto& entry : m_children)
        if (auto child = entry.lock())
            live.push_back(std::move(child));
    return live;
}

void ViewTracker::refreshFrame(Descendants descendants)
{
    refreshAbsoluteFrame(weakBind(weak_from_this(), [descendants](ViewTracker& self, bool refreshed) {
        self.frameRefreshed(refreshed, descendants);
    }));
}

void ViewTracker::refreshAbsoluteFrame(std::function<void(bool refreshed)> completion)
{
    ++m_readsAwaited;
    auto parentNow = m_parent.lock();
    const bool beforeParentMap = parentNow && !parentNow->m_toWindow;
    m_readsBeforeParentMap += beforeParentMap ? 1 : 0;
    std::weak_ptr<ViewTracker> parent = parentNow;
    DispatchQueue::main()->async([weakSelf = weak_from_this(), parent, beforeParentMap, completion = std::move(completion)] {
        auto self = weakSelf.lock();
        auto view = self ? self->m_view.lock() : nullptr;
        if (!view) {
            completion(false);
            QueueManager::perform(weakBind(weakSelf, [beforeParentMap](ViewTracker& tracker) {
                --tracker.m_readsAwaited;
                tracker.m_readsBeforeParentMap -= beforeParentMap ? 1 : 0;
                tracker.releaseParked();
            }));
            return;
        }
        auto parentView = parent.lock() ? parent.lock()->view() : nullptr;
        auto read = readFrame(*view, parentView.get());
        read.readAlong = self->readWithFrame();
        QueueManager::perform(weakBind(weakSelf, [read = std::move(read), parent, beforeParentMap, completion](ViewTracker& tracker) mutable {
            tracker.frameArrived(std::move(read), parent, beforeParentMap, std::move(completion));
        }));
    });
}

ViewTracker::FrameRead ViewTracker::readFrame(const UIView& view, const UIView* parentView)
{
    std::shared_ptr<UIView> target = view.window();
    if (!target)
        target = UIApplication::sharedApplication()->keyWindow();
    const auto targetLayer = target ? target->layer() : nullptr;
    const auto parentLayer = parentView ? parentView->layer() : nullptr;

    FrameRead read { view.bounds(), PlaneMap::translation(0, 0), false, CGPointMake(0, 0), nullptr };
    for (auto layer = view.layer(); layer && layer != targetLayer;) {
        if (layer == parentLayer) {
            read.intoParent = true;
            read.parentOrigin = parentLayer->bounds().origin;
            break;
        }
        auto next = layer->superlayer();
        // Without a target, the view's own root is the space to map into.
        if (!next && !targetLayer)
            break;
        read.map = read.map.then(toSuperlayer(*layer));
        if (!next) {
            // Different trees meet in the space their roots are positioned in.
            read.map = read.map.then(toPositionedSpace(targetLayer).inverted());
            break;
        }
        layer = std::move(next);
    }
    return read;
}

void ViewTracker::frameArrived(FrameRead read, const std::weak_ptr<ViewTracker>& parentAsked, bool beforeParentMap, std::function<void(bool refreshed)> completion)
{
    m_readsBeforeParentMap -= beforeParentMap ? 1 : 0;
    auto parent = m_parent.lock();
    if (read.intoParent && (!parent || parent != parentAsked.lock())) {
        // Read against a parent the tracker has since left: read again.
        --m_readsAwaited;
        refreshAbsoluteFrame(std::move(completion));
        return;
    }
    if (read.intoParent && m_isVisible && !parent->m_toWindow) {
        // The parent's own frame is on its way (or, never read, its map is
        // fetched now); the child is stored with it.
        if (parent->m_readsAwaited == 0)
            parent->readMapForChildren();
        m_isParked = true;
        parent->m_parked.push_back({ weak_from_this(), std::move(read), std::move(completion) });
        return;
    }
    --m_readsAwaited;
    if (!m_isVisible) {
        releaseParked();
        return;
    }
    storeFrame(read, read.intoParent ? *parent->mapForChild(read) : read.map);
    // Measured before the children stored with it, which clip against it.
    completion(true);
    releaseParked();
}

std::optional<PlaneMap> ViewTracker::mapForChild(const FrameRead& read) const
{
    if (!m_toWindow)
        return std::nullopt;
    // Back to the bounds origin this tracker's map was read with, through
    // it, then along with the scrolling that has moved this frame since.
    return read.map.then(PlaneMap::translation(m_boundsOrigin.x - read.parentOrigin.x, m_boundsOrigin.y - read.parentOrigin.y))
        .then(*m_toWindow)
        .then(PlaneMap::translation(m_scrolled.x, m_scrolled.y));
}

void ViewTracker::storeFrame(const FrameRead& read, const PlaneMap& map)
{
    m_absoluteFrame = CGRectBoundingBoxOfMappedCorners(read.bounds, [&](CGPoint p) { return map.apply(p); });
    m_toWindow = map;
    m_boundsOrigin = read.bounds.origin;
    m_scrolled = CGPointMake(0, 0);
    if (read.readAlong)
        read.readAlong();
}

void ViewTracker::readMapForChildren()
{
    ++m_readsAwaited;
    DispatchQueue::main()->async([weakSelf = weak_from_this()] {
        auto self = weakSelf.lock();
        auto view = self ? self->m_view.lock() : nullptr;
        std::optional<FrameRead> read;
        if (view)
            read = readFrame(*view, nullptr);
        QueueManager::perform(weakBind(weakSelf, [read](ViewTracker& tracker) {
            --tracker.m_readsAwaited;
            if (read && !tracker.m_toWindow) {
                tracker.m_toWindow = read->map;
                tracker.m_boundsOrigin = read->bounds.origin;
                tracker.m_scrolled = CGPointMake(0, 0);
            }
            tracker.releaseParked();
        }));
    });
}

void ViewTracker::releaseParked()
{
    // Iterative: a parked child may have children parked on it, and so on down a chain.
    std::vector<std::pair<std::shared_ptr<ViewTracker>, Parked>> pending;
    auto takeParked = [&pending](ViewTracker& parent) {
        for (auto& parked : std::exchange(parent.m_parked, {}))
            if (auto child = parked.child.lock())
                pending.emplace_back(parent.shared_from_this(), std::move(parked));
    };
    if (m_readsAwaited > 0 && !m_toWindow)
        return;
    takeParked(*this);
    while (!pending.empty()) {
        auto [parent, parked] = std::move(pending.back());
        pending.pop_back();
        auto child = parked.child.lock();
        if (!child)
            continue;
        --child->m_readsAwaited;
        child->m_isParked = false;
        const auto map = parent->mapForChild(parked.read);
        if (map && child->m_isVisible && child->m_parent.lock() == parent) {
            child->storeFrame(parked.read, *map);
            parked.completion(true);
        }
        if (child->m_readsAwaited == 0 || child->m_toWindow)
            takeParked(*child);
    }
}

std::function<void()> ViewTracker::readWithFrame()
{
    return nullptr;
}

void ViewTracker::frameRefreshed(bool refreshed, Descendants descendants)
{
    if (refreshed)
        refreshSubtree(descendants);
}

void ViewTracker::refreshSubtree(Descendants descendants)
{
    if (!m_isVisible)
        return;
    updateViewability(ScrollState::idle());
    for (const auto& child : children()) {
        child->m_isVisible = descendants == Descendants::Show || child->m_isVisible;
        const bool alreadyComing = child->m_isParked || child->m_readsBeforeParentMap > 0;
        if (child->m_isVisible && !(descendants == Descendants::KeepHidden && alreadyComing))
            child->refreshFrame(descendants);
    }
}

void ViewTracker::layerGeometryChanged()
{
    if (m_isVisible)
        refreshFrame(Descendants::KeepHidden);
}

float ViewTracker::visiblePercentage()
{
    auto parent = m_parent.lock();
    return percentageWithin(parent ? &parent->m_visibleFrame : nullptr);
}

float ViewTracker::percentageWithin(const CGRect* clip)
{
    const double total = area(m_absoluteFrame);
    if (!(total > 0))
        return 0;
    m_visibleFrame = CGRectIntersection(clip ? *clip : m_absoluteFrame, m_absoluteFrame);
    const double visible = CGRectIsNull(m_visibleFrame) ? 0 : area(m_visibleFrame);
    return static_cast<float>(visible / total) * 100.0f;
}

void ViewTracker::updateViewability(const ScrollState& state)
{
    auto parent = m_parent.lock();
    measure(state, parent ? &parent->m_visibleFrame : nullptr);
}

void ViewTracker::measure(const ScrollState& state, const CGRect* clip)
{
    // A hidden tracker keeps the 0 % it was hidden with until it is shown: a
    // measurement taken meanwhile would swallow the start notice that showing
    // it must send.
    if (!m_isVisible)
        return;
    const float percentage = percentageWithin(clip);
    // The state is kept even when nothing else changes, so that a condition
    // given to the tracker mid-scroll is fed the scroll, not idle.
    m_lastState = state;
    if (state.isScrolling() && percentage == m_lastPercentage)
        return;
    if (m_maxPercentage <= percentage)
        m_maxPercentage = percentage;
    if (m_lastPercentage <= 0 && percentage > 0)
        notifyViewabilityStarted();
    else if (m_lastPercentage > 0 && percentage <= 0)
        notifyViewabilityEnded(m_maxPercentage);
    for (const auto& condition : m_conditions)
        condition->evaluate(state, percentage);
    m_lastPercentage = percentage;
}

template <class Move>
void ViewTracker::remeasureSubtree(const ScrollState& state, Move move)
{
    struct Step {
        std::shared_ptr<ViewTracker> tracker;
        // The parent's visible frame, or none for the top.
        std::optional<CGRect> clip;
    };
    auto parent = m_parent.lock();
    std::vector<Step> pending;
    pending.push_back({ shared_from_this(), parent ? std::optional(parent->m_visibleFrame) : std::nullopt });
    parent.reset();
    while (!pending.empty()) {
        auto [tracker, clip] = std::move(pending.back());
        pending.pop_back();
        move(*tracker);
        tracker->measure(state, clip ? &*clip : nullptr);
        // Counting the live children first reads every child's count with
        // plain loads, whose cache misses overlap; each lock below is a
        // locked instruction that would otherwise wait for its miss alone.
        const auto live = std::ranges::count_if(tracker->m_children, [](const auto& entry) { return !entry.expired(); });
        pending.reserve(pending.size() + static_cast<size_t>(live));
        for (auto entry = tracker->m_children.rbegin(); entry != tracker->m_children.rend(); ++entry)
            if (auto child = entry->lock())
                pending.push_back({ std::move(child), tracker->m_visibleFrame });
    }
}

void ViewTracker::updateViewabilityRecursively(const ScrollState& state)
{
    remeasureSubtree(state, [](ViewTracker&) { });
}

void ViewTracker::offset(CGPoint delta, const ScrollState& state)
{
    remeasureSubtree(state, [&](ViewTracker& tracker) {
        tracker.m_absoluteFrame.origin.x += delta.x;
        tracker.m_absoluteFrame.origin.y += delta.y;
        tracker.m_scrolled.x += delta.x;
        tracker.m_scrolled.y += delta.y;
    });
}

void ViewTracker::resetViewability()
{
    m_lastPercentage = 0;
    m_lastState = ScrollState::idle();
    notifyViewabilityEnded(m_maxPercentage);
    for (const auto& condition : m_conditions)
        condition->evaluate(ScrollState::idle(), 0);
}

void ViewTracker::hideTree()
{
    QueueManager::perform(weakBind(weak_from_this(), &ViewTracker::hideRecursively));
}

void ViewTracker::hideRecursively()
{
    // Descendants are reset before their ancestors: a tracker is reset when
    // it comes off the stack the second time, after all below it.
    struct Step {
        std::shared_ptr<ViewTracker> tracker;
        bool childrenDone;
    };
    std::vector<Step> pending { { shared_from_this(), false } };
    while (!pending.empty()) {
        auto [tracker, childrenDone] = std::move(pending.back());
        pending.pop_back();
        if (childrenDone) {
            tracker->resetViewability();
            continue;
        }
        tracker->m_isVisible = false;
        pending.push_back({ tracker, true });
        for (auto entry = tracker->m_children.rbegin(); entry != tracker->m_children.rend(); ++entry)
            if (auto child = entry->lock())
                pending.push_back({ std::move(child), false });
    }
}

void ViewTracker::showTree()
{
    QueueManager::perform(weakBind(weak_from_this(), [](ViewTracker& self) {
        self.m_isVisible = true;
        self.refreshFrame(Descendants::Show);
    }));
}

void ViewTracker::setConditions(std::vector<std::shared_ptr<ViewCondition>> conditions)
{
    QueueManager::perform(weakBind(weak_from_this(), [conditions = std::move(conditions)](ViewTracker& self) mutable {
        for (const auto& condition : self.m_conditions)
            condition->reset();
        self.m_conditions = std::move(conditions);
        if (!self.m_isVisible || self.m_lastPercentage < 0)
            return;
        for (const auto& condition : self.m_conditions)
            condition->evaluate(self.m_lastState, self.m_lastPercentage);
    }));
}

void ViewTracker::setListener(const std::shared_ptr<ViewabilityListener>& listener)
{
    // Holds the new listener until it is stored.
    DispatchQueue::main()->async(weakBind(weak_from_this(), [listener](ViewTracker& self) { self.m_listener = listener; }));
}

void ViewTracker::appWillResignActive()
{
    QueueManager::perform(weakBind(weak_from_this(), &ViewTracker::resetViewability));
}

void ViewTracker::appDidBecomeActive()
{
    QueueManager::perform(weakBind(weak_from_this(), [](ViewTracker& self) { self.updateViewability(ScrollState::idle()); }));
}

void ViewTracker::notifyViewabilityStarted()
{
    DispatchQueue::main()->async(weakBind(weak_from_this(), [](ViewTracker& self) {
        auto view = self.m_view.lock();
        auto listener = self.m_listener.lock();
        if (view && listener)
            listener->viewabilityDidStart(view);
    }));
}

void ViewTracker::notifyViewabilityEnded(float maxPercentage)
{
    DispatchQueue::main()->async(weakBind(weak_from_this(), [maxPercentage](ViewTracker& self) {
        auto view = self.m_view.lock();
        auto listener = self.m_listener.lock();
        if (view && listener)
            listener->viewabilityDidEnd(view, maxPercentage);
    }));
}

std::shared_ptr<ViewTracker> viewTracker(const UIView& view)
{
    return std::static_pointer_cast<ViewTracker>(view.associatedObject(&s_trackerKey));
}

void trackView(const std::shared_ptr<UIView>& view, const std::shared_ptr<ViewabilityListener>& listener,
    std::vector<std::shared_ptr<ViewCondition>> conditions)
{
    assertMainThread("trackView");
    if (!Glimmer::isEnabled() || !view)
        return;
    if (auto tracker = viewTracker(*view)) {
        tracker->setConditions(std::move(conditions));
        tracker->setListener(listener);
        return;
    }
    std::shared_ptr<ViewTracker> tracker;
    if (auto scrollView = std::dynamic_pointer_cast<UIScrollView>(view))
        tracker = ScrollTracker::create(scrollView);
    else
        tracker = ViewTracker::create(view);
    tracker->setConditions(std::move(conditions));
    tracker->setListener(listener);
    view->setAssociatedObject(&s_trackerKey, tracker);
}
