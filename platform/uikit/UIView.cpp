/*
 * Keeps a tree of views mirrored by a tree of layers: each view owns one layer, and its frame,
 * bounds, center, transform and alpha live only in that layer. Moving a view between superviews
 * runs the will and did callbacks, window moves and registered hooks in a fixed order, and updates
 * the cached window of the whole subtree. Layout is deferred: setNeedsLayout lists the view with
 * each ancestor up to a root, and the roots are laid out just before the layer layout pass.
 * Animation blocks record the old values of the properties changed inside them and turn them into
 * basic animations when the block ends. The layout queue, the open animation blocks and the hook
 * lists are kept in Environment::current().
 */
#include "platform/uikit/UIView.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Fatal.h"
#include "platform/foundation/TreeRelease.h"
#include "platform/quartzcore/CATransaction.h"
#include "platform/uikit/HookList.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace {

// Named hooks that placeSubview and removeFromSuperview run on a view after it moves to a
// superview, and notifyDidMoveToWindow runs on each view of a subtree after it moves to a window.
struct ViewHooks {
    HookList<UIView::Hook> didMoveToSuperview;
    HookList<UIView::Hook> didMoveToWindow;
};

// The views without superview that wait for the next layout pass, which
// lays them out before the layers.
struct LayoutQueue {
    // Weak, so a root released before the pass is skipped; entries may also be duplicated or
    // stale, and runScheduledLayout checks each again.
    std::vector<std::weak_ptr<UIView>> roots;
    // True from scheduling a layer pass until runScheduledLayout starts, so any number of roots
    // queued in between share one pass.
    bool posted = false;
    // The prelude is registered once, when the first root is queued.
    bool joinedLayerPass = false;
    // Raised by each layOut call; views stamp m_layoutPass with it, so a view can tell whether it
    // was laid out in a given pass.
    uint64_t lastPass = 0;
};

LayoutQueue& layoutQueue()
{
    return Environment::current().shared<LayoutQueue>();
}

// The animation blocks running, innermost last, with the properties each has
// changed and their values before.
struct AnimationBlocks {
    // The layer is weak so a layer freed during the block is skipped; `from` is the model value
    // before the block's first change to that key.
    struct Change {
        std::weak_ptr<CALayer> layer;
        std::string keyPath;
        AnimationValue from;
    };
    // Not animated for zero, negative or non-finite durations; such a block records nothing and
    // its changes apply at once.
    struct Block {
        bool animated;
        std::vector<Change> changes;
    };
    // A stack: nested animateWithDuration calls push and pop, and willChange notes changes in the
    // innermost block only.
    std::vector<Block> open;
};

AnimationBlocks& animationBlocks()
{
    return Environment::current().shared<AnimationBlocks>();
}

// Whether every animation of one block ran to its end.
class AnimationBlockOutcome : public CAAnimationDelegate {
public:
    // One animation that stops early makes the whole block report unfinished; a block with no
    // animations reports finished.
    void animationDidStop(CAAnimation&, bool finished) override { m_finished = m_finished && finished; }
    bool finished() const { return m_finished; }

private:
    bool m_finished = true;
};

HookList<UIView::Hook>& didMoveToSuperviewHooks()
{
    return Environment::current().shared<ViewHooks>().didMoveToSuperview;
}

HookList<UIView::Hook>& didMoveToWindowHooks()
{
    return Environment::current().shared<ViewHooks>().didMoveToWindow;
}

} // namespace

std::shared_ptr<UIView> UIView::create(CGRect frame)
{
    return adopt(new UIView(frame));
}

// A null layer argument means a fresh CALayer; the frame is set on the layer because the view
// keeps no geometry of its own.
UIView::UIView(CGRect frame, std::shared_ptr<CALayer> layer)
    : m_layer(layer ? std::move(layer) : CALayer::create())
{
    assertMainThread("UIView::UIView");
    m_layer->setFrame(frame);
}

UIView::~UIView()
{
    TreeRelease::release(std::exchange(m_subviews, {}));
}

std::string UIView::description() const
{
    const CGRect f = frame();
    std::ostringstream out;
    out << '<' << className() << ": " << static_cast<const void*>(this) << "; frame = (" << f.origin.x << ' ' << f.origin.y
        << "; " << f.size.width << ' ' << f.size.height << ")>";
    return out.str();
}

CGRect UIView::frame() const
{
    assertMainThread("UIView::frame");
    return m_layer->frame();
}

void UIView::setFrame(CGRect frame)
{
    assertMainThread("UIView::setFrame");
    // Noted before the layer changes so the recorded value is the old one; a frame change touches
    // both the position and the bounds.
    willChange({ "position", "bounds" });
    const CGSize oldSize = m_layer->bounds().size;
    m_layer->setFrame(frame);
    sizeDidChange(oldSize);
    if (!m_anchoringConstraints.empty())
        NSLayoutConstraint::referenceMoved(*this);
    didAssignBounds();
}

CGRect UIView::bounds() const
{
    assertMainThread("UIView::bounds");
    return m_layer->bounds();
}

void UIView::setBounds(CGRect bounds)
{
    assertMainThread("UIView::setBounds");
    willChange({ "bounds" });
    const CGSize oldSize = m_layer->bounds().size;
    m_layer->setBounds(bounds);
    sizeDidChange(oldSize);
    if (!m_anchoringConstraints.empty())
        NSLayoutConstraint::referenceMoved(*this);
    didAssignBounds();
}

namespace {

// Reads the current model value of one of four keys; any other key falls back to the transform, so
// only these four may be recorded.
AnimationValue modelValue(const CALayer& layer, const std::string& keyPath)
{
    if (keyPath == "position")
        return layer.position();
    if (keyPath == "bounds")
        return layer.bounds();
    if (keyPath == "opacity")
        return layer.opacity();
    return layer.transform();
}

} // namespace

// Does nothing outside an animated block. Each layer and key is recorded once per block, so the
// animation starts from the value before the first change: moving a view's center from 0 to 10 and
// then to 20 in one block animates from 0 to 20.
void UIView::willChange(std::initializer_list<const char*> keyPaths)
{
    auto& blocks = animationBlocks().open;
    if (blocks.empty() || !blocks.back().animated)
        return;
    auto& changes = blocks.back().changes;
    for (const char* keyPath : keyPaths) {
        const bool noted = std::any_of(changes.begin(), changes.end(), [&](const AnimationBlocks::Change& change) {
            // Comparing owners both ways matches the same layer by control block, without locking
            // the weak pointer and even if it has expired.
            const bool sameLayer = !change.layer.owner_before(m_layer) && !m_layer.owner_before(change.layer);
            return sameLayer && change.keyPath == keyPath;
        });
        if (!noted)
            changes.push_back({ m_layer, keyPath, modelValue(*m_layer, keyPath) });
    }
}

// The block is pushed before `animations` runs so that setters called inside it record their old
// values, and popped before the animations are built so that later changes are not recorded in it.
// Each recorded change whose layer still exists and whose value differs becomes an
// ease-in-ease-out animation from the old to the new model value; the layer already holds the new
// value. The completion runs from the transaction's completion block.
void UIView::animateWithDuration(double seconds, std::function<void()> animations, std::function<void(bool finished)> completion)
{
    assertMainThread("UIView::animateWithDuration");
    // For example 0, -0.5, NaN or infinity give an unanimated block; it is still pushed, so nested
    // blocks see it, and the completion still runs through a transaction, reporting finished.
    const bool animated = std::isfinite(seconds) && seconds > 0;
    animationBlocks().open.push_back({ animated, {} });
    if (animations)
        animations();
    // back() is read again rather than kept from before the call, since nested blocks pushed by
    // `animations` may have moved the vector's storage.
    auto block = std::move(animationBlocks().open.back());
    animationBlocks().open.pop_back();

    // Shared because it is the delegate of every animation in the block and is also captured by
    // the completion block, which outlives this call.
    auto outcome = std::make_shared<AnimationBlockOutcome>();
    CATransaction::begin();
    if (completion)
        CATransaction::setCompletionBlock([outcome, completion = std::move(completion)] { completion(outcome->finished()); });
    for (const auto& change : block.changes) {
        auto layer = change.layer.lock();
        if (!layer)
            continue;
        AnimationValue to = modelValue(*layer, change.keyPath);
        // A value set back to what it was adds no animation.
        if (to == change.from)
            continue;
        auto animation = CABasicAnimation::create(change.keyPath);
        animation->setFromValue(change.from);
        animation->setToValue(std::move(to));
        animation->setDuration(seconds);
        animation->setTimingFunction(CAMediaTimingFunction::named(CAMediaTimingFunction::Name::EaseInEaseOut));
        animation->setDelegate(outcome);
        layer->addAnimation(animation, change.keyPath);
    }
    CATransaction::commit();
}

// Only a real size change relays out this view; moving it without resizing does not. The index
// loop reads the size of the list on each step and holds each subview while it autoresizes. Only
// subviews that translate their mask and have a non-empty mask are resized.
void UIView::sizeDidChange(CGSize oldSize)
{
    const CGSize newSize = m_layer->bounds().size;
    if (newSize == oldSize)
        return;
    setNeedsLayout();
    for (size_t i = 0; i < m_subviews.size(); ++i) {
        auto subview = m_subviews[i];
        if (subview->m_translatesAutoresizingMaskIntoConstraints && subview->m_autoresizingMask != UIViewAutoresizing::None)
            subview->autoresize(oldSize, newSize);
    }
}

namespace {

// Shares `change` among the flexible parts of an axis (leading margin, size,
// trailing margin) in proportion to their lengths, or evenly when they have none.
void stretchAxis(double& origin, double& size, double oldExtent, double change, const bool (&flexible)[3])
{
    // The trailing margin is whatever the old extent leaves after origin and size; negative
    // lengths count as zero. Example: origin 10, size 80, old extent 100, trailing 10; with width
    // and right margin flexible and change +50, the total is 90, the width grows by 50·80/90 ≈
    // 44.4 and the trailing margin takes the remaining 5.6 implicitly, so the origin stays.
    const double lengths[3] = { origin, size, oldExtent - origin - size };
    double total = 0;
    int count = 0;
    for (int i = 0; i < 3; ++i) {
        if (flexible[i]) {
            total += std::max(0.0, lengths[i]);
            ++count;
        }
    }
    // Nothing flexible on this axis: the frame keeps its origin and size.
    if (count == 0)
        return;
    const auto share = [&](int i) {
        if (!flexible[i])
            return 0.0;
        // With flexible parts all of zero length the change is split evenly, for example +30 over
        // two parts gives 15 each.
        return total > 0 ? change * std::max(0.0, lengths[i]) / total : change / count;
    };
    origin += share(0);
    size += share(1);
}

} // namespace

// Uses the superview's old size for the margins; setFrame then autoresizes this view's own
// subviews if its size changed.
void UIView::autoresize(CGSize oldSuperviewSize, CGSize newSuperviewSize)
{
    const auto has = [this](UIViewAutoresizing flag) { return (m_autoresizingMask & flag) != UIViewAutoresizing::None; };
    CGRect frame = m_layer->frame();
    const bool horizontal[3] = { has(UIViewAutoresizing::FlexibleLeftMargin), has(UIViewAutoresizing::FlexibleWidth), has(UIViewAutoresizing::FlexibleRightMargin) };
    const bool vertical[3] = { has(UIViewAutoresizing::FlexibleTopMargin), has(UIViewAutoresizing::FlexibleHeight), has(UIViewAutoresizing::FlexibleBottomMargin) };
    stretchAxis(frame.origin.x, frame.size.width, oldSuperviewSize.width, newSuperviewSize.width - oldSuperviewSize.width, horizontal);
    stretchAxis(frame.origin.y, frame.size.height, oldSuperviewSize.height, newSuperviewSize.height - oldSuperviewSize.height, vertical);
    setFrame(frame);
}

CGPoint UIView::center() const
{
    assertMainThread("UIView::center");
    return m_layer->position();
}

// Only the position changes, so there is no sizeDidChange call.
void UIView::setCenter(CGPoint center)
{
    assertMainThread("UIView::setCenter");
    willChange({ "position" });
    m_layer->setPosition(center);
    if (!m_anchoringConstraints.empty())
        NSLayoutConstraint::referenceMoved(*this);
}

CGAffineTransform UIView::transform() const
{
    assertMainThread("UIView::transform");
    // The getter keeps only the affine part of the layer's 3D transform.
    return CATransform3DGetAffineTransform(m_layer->transform());
}

void UIView::setTransform(const CGAffineTransform& transform)
{
    assertMainThread("UIView::setTransform");
    willChange({ "transform" });
    m_layer->setTransform(CATransform3DMakeAffineTransform(transform));
}

double UIView::alpha() const
{
    assertMainThread("UIView::alpha");
    return m_layer->opacity();
}

void UIView::setAlpha(double alpha)
{
    assertMainThread("UIView::setAlpha");
    willChange({ "opacity" });
    m_layer->setOpacity(alpha);
}

bool UIView::isHidden() const
{
    assertMainThread("UIView::isHidden");
    return m_layer->isHidden();
}

// Not recorded by willChange, so hiding is never animated.
void UIView::setHidden(bool hidden)
{
    assertMainThread("UIView::setHidden");
    m_layer->setHidden(hidden);
}

std::optional<UIColor> UIView::backgroundColor() const
{
    assertMainThread("UIView::backgroundColor");
    const auto& color = m_layer->backgroundColor();
    if (!color)
        return std::nullopt;
    return UIColor::colorWithCGColor(*color);
}

void UIView::setBackgroundColor(std::optional<UIColor> color)
{
    assertMainThread("UIView::setBackgroundColor");
    // nullopt clears the layer's background rather than setting a colour.
    m_layer->setBackgroundColor(color ? std::optional<RGBAColor>(color->CGColor()) : std::nullopt);
}

bool UIView::clipsToBounds() const
{
    assertMainThread("UIView::clipsToBounds");
    return m_layer->masksToBounds();
}

void UIView::setClipsToBounds(bool clips)
{
    assertMainThread("UIView::setClipsToBounds");
    m_layer->setMasksToBounds(clips);
}

long UIView::tag() const
{
    assertMainThread("UIView::tag");
    return m_tag;
}

void UIView::setTag(long tag)
{
    assertMainThread("UIView::setTag");
    m_tag = tag;
}

bool UIView::isUserInteractionEnabled() const
{
    assertMainThread("UIView::isUserInteractionEnabled");
    return m_userInteractionEnabled;
}

void UIView::setUserInteractionEnabled(bool enabled)
{
    assertMainThread("UIView::setUserInteractionEnabled");
    m_userInteractionEnabled = enabled;
}

const std::string& UIView::nativeID() const
{
    assertMainThread("UIView::nativeID");
    return m_nativeID;
}

void UIView::setNativeID(std::string nativeID)
{
    assertMainThread("UIView::setNativeID");
    m_nativeID = std::move(nativeID);
}

// Inherited: the first colour set on this view or, walking up, on an ancestor; nullopt when none
// has one.
std::optional<UIColor> UIView::tintColor() const
{
    assertMainThread("UIView::tintColor");
    if (m_tintColor)
        return m_tintColor;
    for (auto ancestor = superview(); ancestor; ancestor = ancestor->superview())
        if (ancestor->m_tintColor)
            return ancestor->m_tintColor;
    return std::nullopt;
}

void UIView::setTintColor(std::optional<UIColor> color)
{
    assertMainThread("UIView::setTintColor");
    m_tintColor = color;
}

const std::string& UIView::accessibilityIdentifier() const
{
    assertMainThread("UIView::accessibilityIdentifier");
    return m_accessibilityIdentifier;
}

void UIView::setAccessibilityIdentifier(std::string identifier)
{
    assertMainThread("UIView::setAccessibilityIdentifier");
    m_accessibilityIdentifier = std::move(identifier);
}

bool UIView::accessibilityElementsHidden() const
{
    assertMainThread("UIView::accessibilityElementsHidden");
    return m_accessibilityElementsHidden;
}

void UIView::setAccessibilityElementsHidden(bool hidden)
{
    assertMainThread("UIView::setAccessibilityElementsHidden");
    m_accessibilityElementsHidden = hidden;
}

// A linear search matched by key pointer; null when the key has no entry.
std::shared_ptr<void> UIView::associatedObject(const void* key) const
{
    assertMainThread("UIView::associatedObject");
    for (const auto& [entryKey, value] : m_associatedObjects)
        if (entryKey == key)
            return value;
    return nullptr;
}

// A null value removes the entry; a null value for an absent key does nothing. The replaced value
// leaves scope only on return, so its destructor runs after the list is updated.
void UIView::setAssociatedObject(const void* key, std::shared_ptr<void> value)
{
    assertMainThread("UIView::setAssociatedObject");
    auto found = std::find_if(m_associatedObjects.begin(), m_associatedObjects.end(), [key](const auto& entry) { return entry.first == key; });
    std::shared_ptr<void> old; // released once the list is consistent again
    if (found != m_associatedObjects.end()) {
        old = std::move(found->second);
        if (value)
            found->second = std::move(value);
        else
            m_associatedObjects.erase(found);
    } else if (value) {
        m_associatedObjects.emplace_back(key, std::move(value));
    }
}

std::shared_ptr<UIView> UIView::superview() const
{
    assertMainThread("UIView::superview");
    return m_superview.lock();
}

// A copy, back to front: index 0 is the bottom layer and the last entry the front one, as hitTest
// assumes.
std::vector<std::shared_ptr<UIView>> UIView::subviews() const
{
    assertMainThread("UIView::subviews");
    return m_subviews;
}

void UIView::addSubview(const std::shared_ptr<UIView>& view)
{
    assertMainThread("UIView::addSubview");
    placeSubview(view, [this] { return m_subviews.size(); });
}

void UIView::insertSubview(const std::shared_ptr<UIView>& view, long index)
{
    assertMainThread("UIView::insertSubview");
    // The index is clamped: with four subviews, -3 becomes 0 and 99 becomes 4, the front.
    placeSubview(view, [this, index] { return static_cast<size_t>(std::clamp<long>(index, 0, static_cast<long>(m_subviews.size()))); });
}

void UIView::insertSubviewBelow(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& siblingSubview)
{
    assertMainThread("UIView::insertSubviewBelow");
    // Placing a view relative to itself is ignored.
    if (view == siblingSubview)
        return;
    // A sibling that is not a subview here puts the view at the back; insertSubviewAbove puts it
    // at the front instead.
    placeSubview(view, [this, &siblingSubview] {
        auto found = std::find(m_subviews.begin(), m_subviews.end(), siblingSubview);
        return found == m_subviews.end() ? 0 : static_cast<size_t>(found - m_subviews.begin());
    });
}

void UIView::insertSubviewAbove(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& siblingSubview)
{
    assertMainThread("UIView::insertSubviewAbove");
    if (view == siblingSubview)
        return;
    placeSubview(view, [this, &siblingSubview] {
        auto found = std::find(m_subviews.begin(), m_subviews.end(), siblingSubview);
        return found == m_subviews.end() ? m_subviews.size() : static_cast<size_t>(found - m_subviews.begin()) + 1;
    });
}

void UIView::bringSubviewToFront(const std::shared_ptr<UIView>& view)
{
    assertMainThread("UIView::bringSubviewToFront");
    // Views that are not subviews of this one are ignored.
    if (view && view->m_superview.lock().get() == this)
        placeSubview(view, [this] { return m_subviews.size(); });
}

void UIView::sendSubviewToBack(const std::shared_ptr<UIView>& view)
{
    assertMainThread("UIView::sendSubviewToBack");
    if (view && view->m_superview.lock().get() == this)
        placeSubview(view, [] { return size_t { 0 }; });
}

// Shared by every add, insert and reorder. `locate` is called only after the view has left its old
// list, so an index refers to the list without it. A reorder under the same superview only moves
// the entry and its layer; a real move runs, in order: the old superview's willRemoveSubview,
// willMoveToSuperview, willMoveToWindow over the subtree, detach, insert, window update,
// didMoveToWindow over the subtree, didMoveToSuperview, the hooks, didAddSubview and the layout
// marks.
void UIView::placeSubview(const std::shared_ptr<UIView>& subview, const std::function<size_t()>& locate)
{
    auto view = subview; // the argument may live in the old superview's list
    if (!view)
        return;
    // Adding an ancestor would make a cycle, so it ends the program.
    if (view.get() == this || isDescendantOfView(view))
        fatal("UIView: a view cannot become a subview of itself or of its own subviews");

    auto oldSuperview = view->superview();
    if (oldSuperview.get() == this) {
        // Reordering among siblings moves nothing between windows and calls nothing.
        m_subviews.erase(std::find(m_subviews.begin(), m_subviews.end(), view));
        const size_t index = locate();
        m_subviews.insert(m_subviews.begin() + static_cast<std::ptrdiff_t>(index), view);
        placeLayer(*view, index);
        setNeedsLayout();
        return;
    }

    auto self = this->self();
    auto oldWindow = view->window();
    auto newWindow = window();
    // Compared as pointers: moving between two superviews in the same window, or between two
    // windowless ones, runs no window callbacks.
    const bool windowChanges = oldWindow != newWindow;
    if (oldSuperview)
        oldSuperview->willRemoveSubview(view);
    view->willMoveToSuperview(self);
    if (windowChanges)
        notifyWillMoveToWindow(*view, newWindow);
    if (oldSuperview)
        oldSuperview->detachSubview(*view);
    const size_t index = locate();
    m_subviews.insert(m_subviews.begin() + static_cast<std::ptrdiff_t>(index), view);
    view->m_superview = self;
    placeLayer(*view, index);
    // A newcomer lays out among its new surroundings, even one laid out before.
    view->m_needsLayout = true;
    // With m_needsLayout set, this lists the view under its new chain of superviews.
    view->relistForLayout();
    if (windowChanges) {
        setWindow(*view, newWindow);
        notifyDidMoveToWindow(*view);
    }
    view->didMoveToSuperview();
    didMoveToSuperviewHooks().run(*view);
    didAddSubview(view);
    setNeedsLayout();
    // The old superview lost a subview, so it is laid out again.
    if (oldSuperview)
        oldSuperview->setNeedsLayout();
}

// Example: subviews [A, X, B, C] with X placed at index 1 puts X's layer below B's; a view placed
// last is added on top of all sublayers.
void UIView::placeLayer(const UIView& view, size_t index)
{
    // Below the layer of the next subview keeps extra sublayers where they are.
    if (index + 1 < m_subviews.size())
        m_layer->insertSublayerBelow(view.m_layer, m_subviews[index + 1]->m_layer);
    else
        m_layer->addSublayer(view.m_layer);
}

// Expects the view to be in the list. Its layer is removed only if it is still under this view's
// layer, so a layer moved elsewhere stays where it is.
void UIView::detachSubview(UIView& view)
{
    m_subviews.erase(std::find_if(m_subviews.begin(), m_subviews.end(), [&view](const auto& subview) { return subview.get() == &view; }));
    view.m_superview.reset();
    if (view.m_layer->superlayer() == m_layer)
        view.m_layer->removeFromSuperlayer();
    NSLayoutConstraint::dropConstraintsLeaving(*this);
}

// The same callback order as placeSubview with no new superview; a view outside any window skips
// the window callbacks.
void UIView::removeFromSuperview()
{
    assertMainThread("UIView::removeFromSuperview");
    auto superview = m_superview.lock();
    if (!superview)
        return;
    auto self = this->self(); // the superview holds what may be the last reference
    auto oldWindow = window();
    superview->willRemoveSubview(self);
    willMoveToSuperview(nullptr);
    if (oldWindow)
        notifyWillMoveToWindow(*this, nullptr);
    superview->detachSubview(*this);
    // Now a root, it is queued on its own if it still needs layout.
    relistForLayout();
    if (oldWindow) {
        setWindow(*this, nullptr);
        notifyDidMoveToWindow(*this);
    }
    didMoveToSuperview();
    didMoveToSuperviewHooks().run(*this);
    superview->setNeedsLayout();
}

// Example: A with children [B, C] and B with child [D] visits A, B, D, C; children are pushed in
// reverse so the first child comes out first. Holding shared pointers keeps each view alive while
// its callback runs.
void UIView::forEachInSubtree(UIView& view, const std::function<void(UIView&)>& visit)
{
    // Depth first, parents before children, each child list read once its
    // parent has been visited; iterative, so a deep tree does not exhaust the stack.
    std::vector<std::shared_ptr<UIView>> pending { view.self() };
    while (!pending.empty()) {
        auto current = std::move(pending.back());
        pending.pop_back();
        visit(*current);
        pending.insert(pending.end(), current->m_subviews.rbegin(), current->m_subviews.rend());
    }
}

// Runs before the window changes, so window() still returns the old one; each view in the subtree
// resigns first responder and interrupts its recognizers first.
void UIView::notifyWillMoveToWindow(UIView& view, const std::shared_ptr<UIWindow>& newWindow)
{
    forEachInSubtree(view, [&newWindow](UIView& current) {
        if (current.isFirstResponder())
            current.resignFirstResponder();
        // A copy, since interrupting a recognizer may change the list.
        for (const auto& recognizer : std::vector(current.m_gestureRecognizers))
            recognizer->interrupt();
        current.willMoveToWindow(newWindow);
    });
}

// Runs no callbacks, so the tree cannot change under the raw pointers while the weak window is set
// on every view of the subtree.
void UIView::setWindow(UIView& view, const std::shared_ptr<UIWindow>& window)
{
    std::vector<UIView*> pending { &view };
    while (!pending.empty()) {
        auto* current = pending.back();
        pending.pop_back();
        current->m_window = window;
        for (const auto& subview : current->m_subviews)
            pending.push_back(subview.get());
    }
}

// Runs after setWindow, so window() returns the new window; each view's hooks run right after its
// own didMoveToWindow.
void UIView::notifyDidMoveToWindow(UIView& view)
{
    auto& hooks = didMoveToWindowHooks();
    forEachInSubtree(view, [&hooks](UIView& current) {
        current.didMoveToWindow();
        hooks.run(current);
    });
}

// True for the view itself. A view without subviews can only contain itself, so the climb is
// skipped; otherwise the superview chain is searched for it.
bool UIView::isDescendantOfView(const std::shared_ptr<UIView>& view) const
{
    assertMainThread("UIView::isDescendantOfView");
    if (!view)
        return false;
    if (view.get() == this)
        return true;
    if (view->m_subviews.empty())
        return false; // without climbing a deep tree
    for (auto ancestor = superview(); ancestor; ancestor = ancestor->superview())
        if (ancestor == view)
            return true;
    return false;
}

std::shared_ptr<UIWindow> UIView::window() const
{
    assertMainThread("UIView::window");
    return m_window.lock();
}

// The notification points below do nothing here; subclasses override them, and placeSubview and
// removeFromSuperview call them.
void UIView::willMoveToSuperview(const std::shared_ptr<UIView>&)
{
}

void UIView::didMoveToSuperview()
{
}

void UIView::willMoveToWindow(const std::shared_ptr<UIWindow>&)
{
}

void UIView::didMoveToWindow()
{
}

void UIView::didAddSubview(const std::shared_ptr<UIView>&)
{
}

void UIView::willRemoveSubview(const std::shared_ptr<UIView>&)
{
}

// Does nothing here; layOut calls it after the constraints of the subviews are resolved.
void UIView::layoutSubviews()
{
}

// Lays out nothing now: the view is marked and listed up to its root, and the work runs in the
// next scheduled pass or in layoutIfNeeded.
void UIView::setNeedsLayout()
{
    assertMainThread("UIView::setNeedsLayout");
    m_needsLayout = true;
    queueForLayout();
}

void UIView::queueIfNeedsLayout()
{
    if (needsLayoutPass())
        queueForLayout();
}

void UIView::relistForLayout()
{
    // Clearing the flag lets queueForLayout list the view again under its new chain.
    m_layoutQueued = false; // the listing under the old superview, or as a root, no longer counts
    queueIfNeedsLayout();
}

// Climbs the ancestors, marking each as queued and appending it to its superview's list, and stops
// at the first ancestor already queued, whose chain above is already listed. Example: C under B
// under root A, none queued: C goes into B's list, B into A's, and A into the roots. Had B been
// queued already, the climb would stop after listing C in B.
void UIView::queueForLayout()
{
    auto view = self();
    while (!view->m_layoutQueued) {
        view->m_layoutQueued = true;
        auto superview = view->m_superview.lock();
        if (!superview) {
            auto& queue = layoutQueue();
            queue.roots.push_back(view);
            // Registered once, so that the layer pass lays out views before layers.
            if (!std::exchange(queue.joinedLayerPass, true))
                CALayer::setLayoutPassPrelude(&UIView::runScheduledLayout);
            if (!std::exchange(queue.posted, true))
                CALayer::scheduleLayoutPass();
            return;
        }
        superview->m_subviewsNeedingLayout.push_back(view);
        view = std::move(superview);
    }
}

void UIView::runScheduledLayout()
{
    auto& queue = layoutQueue();
    queue.posted = false;
    const uint64_t firstPass = queue.lastPass + 1;
    // The roots are swapped out, so roots queued while these are laid out go to a new list and
    // wait for the next pass. A root listed twice is laid out once: layOut clears m_layoutQueued
    // unless it is marked again.
    for (const auto& weakRoot : std::exchange(queue.roots, {})) {
        auto root = weakRoot.lock();
        // A root that has since joined a tree was listed there; one laid out
        // in this turn already and marked again waits for the next.
        if (root && root->m_layoutQueued && !root->m_superview.lock() && root->m_layoutPass < firstPass)
            layOut(*root);
    }
}

// Returns false only when there is no current context. The bounds are mapped onto `rect`: bounds
// (0, 0, 100, 50) drawn into (10, 20, 200, 100) scale by 2 on each axis and move by (10, 20).
// Screen updates first lay out the whole tree from its top.
bool UIView::drawViewHierarchyInRect(CGRect rect, AfterScreenUpdates afterUpdates)
{
    assertMainThread("UIView::drawViewHierarchyInRect");
    auto context = UIGraphicsGetCurrentContext();
    if (!context)
        return false;
    if (afterUpdates == AfterScreenUpdates::Yes) {
        auto top = self();
        while (auto superview = top->superview())
            top = std::move(superview);
        top->layoutIfNeeded();
    }
    rect = CGRectStandardize(rect);
    const CGRect from = CGRectStandardize(bounds());
    const double sx = rect.size.width / from.size.width, sy = rect.size.height / from.size.height;
    const CGAffineTransform fit = CGAffineTransformMake(sx, 0, 0, sy, rect.origin.x - from.origin.x * sx, rect.origin.y - from.origin.y * sy);
    // An empty rect or bounds draws nothing, rather than unscaled.
    if (!(std::isfinite(fit.a * fit.d) && fit.a * fit.d > 0 && std::isfinite(fit.tx) && std::isfinite(fit.ty)))
        return true;
    context->saveGState();
    context->concatCTM(fit);
    m_layer->renderInContext(*context);
    context->restoreGState();
    return true;
}

// Renders the bounds at screen scale into an image and returns a new plain view showing that image
// as its layer contents, so later changes to this view do not show in it; null when no image was
// made.
std::shared_ptr<UIView> UIView::snapshotViewAfterScreenUpdates(AfterScreenUpdates afterUpdates)
{
    assertMainThread("UIView::snapshotViewAfterScreenUpdates");
    const CGSize size = CGRectStandardize(bounds()).size;
    const double scale = UIScreen::mainScreen()->scale();
    UIGraphicsBeginImageContextWithOptions(size, CGContext::Opaque::No, scale);
    drawViewHierarchyInRect(CGRectMake(0, 0, size.width, size.height), afterUpdates);
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    if (!image)
        return nullptr;
    auto snapshot = create(CGRectMake(0, 0, size.width, size.height));
    snapshot->layer()->setContents(image->CGImage());
    snapshot->layer()->setContentsScale(scale);
    return snapshot;
}

// Lays out this view's subtree now if it needs it, then runs the layer layout of marked layers
// either way.
void UIView::layoutIfNeeded()
{
    assertMainThread("UIView::layoutIfNeeded");
    if (needsLayoutPass())
        layOut(*this);
    CALayer::layoutMarkedLayers();
}

// Each view is entered at most once per pass. Entering runs its own layout only if it was marked,
// then visits the subviews listed under it. When that list is exhausted, subviews marked meanwhile
// are gathered: those not yet laid out in this pass are visited now, the rest stay listed for the
// next pass. A view leaves the stack only when none remain.
void UIView::layOut(UIView& top)
{
    // Iterative, so that a deep chain of views does not exhaust the stack.
    struct Visit {
        std::shared_ptr<UIView> view;
        std::vector<std::weak_ptr<UIView>> pending;
        // Index of the next entry of `pending` to visit.
        size_t next = 0;
    };
    // A number unique to this call, stamped on each view it enters.
    const uint64_t pass = ++layoutQueue().lastPass;
    std::vector<Visit> stack;
    const auto enter = [&](std::shared_ptr<UIView> view) {
        view->m_layoutPass = pass;
        if (view->m_needsLayout) {
            auto controller = view->m_viewController.lock();
            if (controller)
                controller->viewWillLayoutSubviews();
            // What the controller changed is laid out now, not in another pass.
            view->m_needsLayout = false;
            NSLayoutConstraint::resolveSubviews(*view);
            view->layoutSubviews();
            if (controller)
                controller->viewDidLayoutSubviews();
        }
        // Takes the subviews listed so far; marks made later collect in a fresh list.
        stack.push_back({ view, std::exchange(view->m_subviewsNeedingLayout, {}) });
    };
    // Skips expired views, views since moved under another superview, and views no longer queued.
    const auto isListedUnder = [](const std::shared_ptr<UIView>& view, const UIView& superview) {
        return view && view->m_layoutQueued && view->m_superview.lock().get() == &superview;
    };
    enter(top.self());
    while (!stack.empty()) {
        auto& visit = stack.back();
        if (visit.next < visit.pending.size()) {
            auto subview = visit.pending[visit.next++].lock();
            if (isListedUnder(subview, *visit.view) && subview->m_layoutPass != pass)
                enter(std::move(subview));
            // Continues right after enter, since pushing onto the stack may move its storage and
            // leave `visit` dangling.
            continue;
        }
        // Subviews marked while their siblings were laid out join this pass
        // unless they had their turn in it already.
        auto& view = *visit.view;
        visit.pending.clear();
        visit.next = 0;
        for (auto& weakSubview : std::exchange(view.m_subviewsNeedingLayout, {})) {
            auto subview = weakSubview.lock();
            if (!isListedUnder(subview, view))
                continue;
            // Example: B's layoutSubviews marks sibling A, already laid out in this pass; A stays
            // listed here and queueIfNeedsLayout below sends it to the next pass.
            if (subview->m_layoutPass == pass)
                view.m_subviewsNeedingLayout.push_back(std::move(weakSubview));
            else
                visit.pending.push_back(std::move(weakSubview));
        }
        if (!visit.pending.empty())
            continue;
        auto done = std::move(visit.view);
        stack.pop_back();
        // Cleared only after the whole subtree is done, so marks made inside it stop their climb
        // here and are gathered above.
        done->m_layoutQueued = false;
        done->queueIfNeedsLayout(); // marked again during the pass: the next one
    }
}

// The given size is ignored; the current bounds size is returned.
CGSize UIView::sizeThatFits(CGSize) const
{
    assertMainThread("UIView::sizeThatFits");
    return m_layer->bounds().size;
}

bool UIView::translatesAutoresizingMaskIntoConstraints() const
{
    assertMainThread("UIView::translatesAutoresizingMaskIntoConstraints");
    return m_translatesAutoresizingMaskIntoConstraints;
}

void UIView::setTranslatesAutoresizingMaskIntoConstraints(bool translates)
{
    assertMainThread("UIView::setTranslatesAutoresizingMaskIntoConstraints");
    // The superview is relaid out only when the value really changes.
    if (std::exchange(m_translatesAutoresizingMaskIntoConstraints, translates) == translates)
        return;
    if (auto superview = this->superview())
        superview->setNeedsLayout();
}

UIViewAutoresizing UIView::autoresizingMask() const
{
    assertMainThread("UIView::autoresizingMask");
    return m_autoresizingMask;
}

// Triggers no layout; the mask applies at the superview's next size change.
void UIView::setAutoresizingMask(UIViewAutoresizing mask)
{
    assertMainThread("UIView::setAutoresizingMask");
    m_autoresizingMask = mask;
}

// Each anchor pairs this view with one layout attribute.
NSLayoutXAxisAnchor UIView::leadingAnchor()
{
    assertMainThread("UIView::leadingAnchor");
    return NSLayoutXAxisAnchor(self(), NSLayoutAttribute::Leading);
}

NSLayoutXAxisAnchor UIView::trailingAnchor()
{
    assertMainThread("UIView::trailingAnchor");
    return NSLayoutXAxisAnchor(self(), NSLayoutAttribute::Trailing);
}

NSLayoutXAxisAnchor UIView::centerXAnchor()
{
    assertMainThread("UIView::centerXAnchor");
    return NSLayoutXAxisAnchor(self(), NSLayoutAttribute::CenterX);
}

NSLayoutYAxisAnchor UIView::topAnchor()
{
    assertMainThread("UIView::topAnchor");
    return NSLayoutYAxisAnchor(self(), NSLayoutAttribute::Top);
}

NSLayoutYAxisAnchor UIView::bottomAnchor()
{
    assertMainThread("UIView::bottomAnchor");
    return NSLayoutYAxisAnchor(self(), NSLayoutAttribute::Bottom);
}

NSLayoutYAxisAnchor UIView::centerYAnchor()
{
    assertMainThread("UIView::centerYAnchor");
    return NSLayoutYAxisAnchor(self(), NSLayoutAttribute::CenterY);
}

NSLayoutDimension UIView::widthAnchor()
{
    assertMainThread("UIView::widthAnchor");
    return NSLayoutDimension(self(), NSLayoutAttribute::Width);
}

NSLayoutDimension UIView::heightAnchor()
{
    assertMainThread("UIView::heightAnchor");
    return NSLayoutDimension(self(), NSLayoutAttribute::Height);
}

NSLayoutConstraint::List UIView::constraints() const
{
    assertMainThread("UIView::constraints");
    // A copy of the list.
    return m_constraints;
}

namespace {

// The layer that a null view stands for: the window's, else the tree root's.
template <class View>
std::shared_ptr<CALayer> layerFor(const View& self, const std::shared_ptr<UIView>& other)
{
    if (other)
        return other->layer();
    if (auto window = self.window())
        return window->layer();
    return nullptr; // the layer tree's root
}

} // namespace

// The four conversions go through the layers; a null view means the window's coordinates, or the
// layer tree's root outside a window.
CGPoint UIView::convertPoint(CGPoint point, const std::shared_ptr<UIView>& toView) const
{
    assertMainThread("UIView::convertPoint");
    return m_layer->convertPoint(point, layerFor(*this, toView));
}

CGPoint UIView::convertPointFrom(CGPoint point, const std::shared_ptr<UIView>& fromView) const
{
    assertMainThread("UIView::convertPointFrom");
    return m_layer->convertPointFrom(point, layerFor(*this, fromView));
}

CGRect UIView::convertRect(CGRect rect, const std::shared_ptr<UIView>& toView) const
{
    assertMainThread("UIView::convertRect");
    return m_layer->convertRect(rect, layerFor(*this, toView));
}

CGRect UIView::convertRectFrom(CGRect rect, const std::shared_ptr<UIView>& fromView) const
{
    assertMainThread("UIView::convertRectFrom");
    return m_layer->convertRectFrom(rect, layerFor(*this, fromView));
}

// Each inset is how far the safe area's edge lies inside the rect's edge, clamped between zero and
// the rect's length. Example: rect y 0 to 100, safe area y 20 to 90 gives top 20 and bottom 10; a
// safe area starting above the rect gives a negative top, clamped to 0.
UIEdgeInsets UIView::safeAreaInsetsWithin(CGRect rect, CGRect safeArea)
{
    const auto clamp = [](double inset, double length) { return std::clamp(inset, 0.0, std::max(0.0, length)); };
    return {
        clamp(CGRectGetMinY(safeArea) - CGRectGetMinY(rect), rect.size.height),
        clamp(CGRectGetMinX(safeArea) - CGRectGetMinX(rect), rect.size.width),
        clamp(CGRectGetMaxY(rect) - CGRectGetMaxY(safeArea), rect.size.height),
        clamp(CGRectGetMaxX(rect) - CGRectGetMaxX(safeArea), rect.size.width),
    };
}

// Zero outside a window; otherwise the view's bounds in window coordinates are compared with the
// window's bounds less its insets.
UIEdgeInsets UIView::safeAreaInsets() const
{
    assertMainThread("UIView::safeAreaInsets");
    auto window = this->window();
    if (!window)
        return UIEdgeInsetsZero;
    const CGRect windowSafeArea = UIEdgeInsetsInsetRect(window->bounds(), window->safeAreaInsets());
    return safeAreaInsetsWithin(convertRect(bounds(), window), windowSafeArea);
}

// The point is in this view's coordinates. A view takes it when visible, enabled, at alpha 0.01 or
// more and inside by pointInside. A subview outside its superview's bounds is never reached if the
// superview does not take the point. Subviews are searched from the front, the point converted
// into each candidate and kept only for the one that takes it.
std::shared_ptr<UIView> UIView::hitTest(CGPoint point)
{
    assertMainThread("UIView::hitTest");
    const auto takes = [](UIView& view, CGPoint local) {
        return !view.isHidden() && view.m_userInteractionEnabled && view.alpha() >= 0.01 && view.pointInside(local);
    };
    if (!takes(*this, point))
        return nullptr;
    // A view that takes the point answers with itself or a descendant, so
    // the search only ever goes down, into the frontmost subview that takes it.
    auto current = self();
    for (;;) {
        const auto subviews = current->m_subviews;
        auto found = std::find_if(subviews.rbegin(), subviews.rend(), [&](const auto& subview) {
            const CGPoint local = current->m_layer->convertPoint(point, subview->m_layer);
            if (!takes(*subview, local))
                return false;
            point = local;
            return true;
        });
        if (found == subviews.rend())
            return current;
        current = *found;
    }
}

// Tests the point against the bounds in the view's own coordinates; subclasses may override it to
// change what hitTest finds.
bool UIView::pointInside(CGPoint point) const
{
    assertMainThread("UIView::pointInside");
    return CGRectContainsPoint(m_layer->bounds(), point);
}

// The view's controller first, else the superview; null for a root without a controller.
std::shared_ptr<UIResponder> UIView::nextResponder() const
{
    assertMainThread("UIView::nextResponder");
    if (auto controller = m_viewController.lock())
        return controller;
    return superview();
}

// Null or re-adding to the same view is ignored; a recognizer on another view is removed there
// first, which interrupts it.
void UIView::addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer)
{
    assertMainThread("UIView::addGestureRecognizer");
    if (!recognizer || recognizer->m_view.lock().get() == this)
        return;
    if (auto previous = recognizer->m_view.lock())
        previous->removeGestureRecognizer(recognizer);
    recognizer->m_view = self();
    m_gestureRecognizers.push_back(recognizer);
}

// A recognizer not on this view is ignored; it is interrupted before losing its view.
void UIView::removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer)
{
    assertMainThread("UIView::removeGestureRecognizer");
    auto found = std::find(m_gestureRecognizers.begin(), m_gestureRecognizers.end(), recognizer);
    if (!recognizer || found == m_gestureRecognizers.end())
        return;
    auto held = recognizer; // the list may hold the caller's reference
    m_gestureRecognizers.erase(found);
    held->interrupt();
    held->m_view.reset();
}

std::vector<std::shared_ptr<UIGestureRecognizer>> UIView::gestureRecognizers() const
{
    assertMainThread("UIView::gestureRecognizers");
    return m_gestureRecognizers;
}

// Registers in the environment's shared list; the result is HookList::add's.
bool UIView::addDidMoveToSuperviewHook(const std::string& name, Hook hook)
{
    return didMoveToSuperviewHooks().add(name, std::move(hook));
}

bool UIView::addDidMoveToWindowHook(const std::string& name, Hook hook)
{
    return didMoveToWindowHooks().add(name, std::move(hook));
}
