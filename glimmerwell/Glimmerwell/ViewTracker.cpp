#include "glimmerwell/Glimmerwell/ViewTracker.h"

#include "glimmerwell/Glimmerwell/Glimmer.h"
#include "glimmerwell/Glimmerwell/QueueManager.h"
#include "glimmerwell/Glimmerwell/ScrollTracker.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/WeakBind.h"
#include "platform/quartzcore/CALayer.h"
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

} // namespace

std::shared_ptr<ViewTracker> ViewTracker::create(const std::shared_ptr<UIView>& view)
{
    return adopt(new ViewTracker(view));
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
    QueueManager::perform(weakBind(std::move(m_parent), &ViewTracker::dropChildren, std::weak_ptr<ViewTracker>()));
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
    if (std::ranges::none_of(m_children, [&](const auto& entry) { return isSameTracker(entry, child); }))
        m_children.push_back(child);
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
    parent->dropChildren(weak_from_this());
    m_parent.reset();
}

void ViewTracker::dropChildren(const std::weak_ptr<ViewTracker>& child)
{
    std::erase_if(m_children, [&](const auto& entry) { return entry.expired() || isSameTracker(entry, child); });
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
    DispatchQueue::main()->async([weakSelf = weak_from_this(), completion = std::move(completion)] {
        auto self = weakSelf.lock();
        auto view = self ? self->m_view.lock() : nullptr;
        if (!view) {
            completion(false);
            return;
        }
        std::shared_ptr<UIView> target = view->window();
        if (!target)
            target = UIApplication::sharedApplication()->keyWindow();
        const CGRect frame = view->convertRect(view->bounds(), target);
        auto readAlong = self->readWithFrame();
        QueueManager::perform(weakBind(weakSelf, [completion, frame, readAlong](ViewTracker& tracker) {
            if (!tracker.m_isVisible)
                return;
            tracker.m_absoluteFrame = frame;
            if (readAlong)
                readAlong();
            completion(true);
        }));
    });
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
        if (child->m_isVisible)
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
    const double total = area(m_absoluteFrame);
    if (!(total > 0))
        return 0;
    auto parent = m_parent.lock();
    const CGRect clip = parent ? parent->m_visibleFrame : m_absoluteFrame;
    m_visibleFrame = CGRectIntersection(clip, m_absoluteFrame);
    const double visible = CGRectIsNull(m_visibleFrame) ? 0 : area(m_visibleFrame);
    return static_cast<float>(visible / total) * 100.0f;
}

void ViewTracker::updateViewability(const ScrollState& state)
{
    // A hidden tracker keeps the 0 % it was hidden with until it is shown: a
    // measurement taken meanwhile would swallow the start notice that showing
    // it must send.
    if (!m_isVisible)
        return;
    const float percentage = visiblePercentage();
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

void ViewTracker::updateViewabilityRecursively(const ScrollState& state)
{
    updateViewability(state);
    for (const auto& child : children())
        child->updateViewabilityRecursively(state);
}

void ViewTracker::offset(CGPoint delta, const ScrollState& state)
{
    m_absoluteFrame.origin.x += delta.x;
    m_absoluteFrame.origin.y += delta.y;
    updateViewability(state);
    for (const auto& child : children())
        child->offset(delta, state);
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
    m_isVisible = false;
    for (const auto& child : children())
        child->hideRecursively();
    resetViewability();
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
