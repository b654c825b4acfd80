/*
 * Implements the layer tree: its geometry, its sublayer links, a deferred layout pass, and the
 * per-frame evaluation of animations. setNeedsLayout() marks a layer and queues it in the
 * environment's LayerLayoutQueue. scheduleLayoutPass() then posts a single runLayoutPass block,
 * which runs the prelude and then layoutMarkedLayers(). That pass lays out batches of marked
 * layers, superlayers first, each at most once per pass. Adding or removing animations calls
 * needsCommit(), which registers the layer with LayerAnimator. The animator's commitFrame()
 * rebuilds m_presented from the model values, and presentationLayer() copies from it.
 */
#include "platform/quartzcore/CALayer.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/Fatal.h"
#include "platform/foundation/TreeRelease.h"
#include "platform/graphics/CGContext.h"
#include "platform/quartzcore/CATransaction.h"
#include "platform/quartzcore/LayerAnimator.h"
#include "platform/quartzcore/LayerRenderer.h"
#include "platform/quartzcore/PlaneMap.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

std::shared_ptr<CALayer> CALayer::create()
{
    return std::shared_ptr<CALayer>(new CALayer);
}

CALayer::CALayer() = default;

CALayer::~CALayer()
{
    // The sublayer list is moved out and handed to TreeRelease as a whole, rather than left to the
    // vector's destructor.
    TreeRelease::release(std::exchange(m_sublayers, {}));
}

void CALayer::setPosition(CGPoint position)
{
    // Equal values return before notifying, so observers see only real changes.
    if (position == m_position)
        return;
    const CGPoint old = std::exchange(m_position, position);
    didChangeValue("position", old, position);
}

void CALayer::setBounds(CGRect bounds)
{
    if (bounds == m_bounds)
        return;
    const CGRect old = std::exchange(m_bounds, bounds);
    didChangeValue("bounds", old, bounds);
    // Only a change of size marks the layer for layout; moving the bounds' origin does not.
    if (old.size != bounds.size)
        setNeedsLayout();
}

namespace {

// The layers marked for the next layout pass, in the order marked.
struct LayerLayoutQueue {
    // Held weakly, so a layer released before the pass is simply skipped.
    std::vector<std::weak_ptr<CALayer>> marked;
    // True while a runLayoutPass block is queued, so many marks post only one block.
    bool posted = false;
    // Numbers each pass; layOut() stamps it into m_layoutPass to lay a layer out once per pass.
    uint64_t lastPass = 0;
    std::function<void()> prelude;
};

LayerLayoutQueue& layerLayoutQueue()
{
    // Kept on the current Environment, so each environment has its own queue.
    return Environment::current().shared<LayerLayoutQueue>();
}

} // namespace

// Superlayers first, in the order marked among equals. Each layer's depth
// is worked out once and the layers are counted into their depths, so many
// marked layers, or a deep chain of them, cost linear time.
void CALayer::sortByDepth(std::vector<std::shared_ptr<CALayer>>& layers)
{
    // Depths found in this sort are kept on the layers, stamped with it.
    static std::atomic<uint64_t> lastSort = 0;
    // A fresh stamp per sort makes depths left by earlier sorts count as unknown without clearing
    // them on every layer.
    const uint64_t sort = ++lastSort;
    std::vector<std::shared_ptr<CALayer>> chain;
    const auto depthOf = [&](const std::shared_ptr<CALayer>& layer) {
        chain.clear();
        size_t depth = 0;
        // Climbs only until a layer already stamped in this sort. With root R, child A and
        // grandchild B, depthOf(B) stamps R = 0, A = 1, B = 2. A later sibling C of B stops at A
        // and gets 2.
        for (auto current = layer; current; current = current->superlayer()) {
            if (current->m_depthSort == sort) {
                depth = current->m_depth + 1;
                break;
            }
            chain.push_back(current);
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            (*it)->m_depthSort = sort;
            (*it)->m_depth = depth++;
        }
        return layer->m_depth;
    };
    std::vector<size_t> layerDepths;
    layerDepths.reserve(layers.size());
    size_t deepest = 0;
    for (const auto& layer : layers) {
        layerDepths.push_back(depthOf(layer));
        deepest = std::max(deepest, layerDepths.back());
    }
    // Counting sort. Depths [2, 0, 2, 1] give counts [0, 1, 1, 2] and prefix sums [0, 1, 2, 4],
    // which place the layers in slots 2, 0, 3, 1. Equal depths keep their marked order.
    std::vector<size_t> starts(deepest + 2, 0);
    for (size_t depth : layerDepths)
        ++starts[depth + 1];
    for (size_t depth = 1; depth < starts.size(); ++depth)
        starts[depth] += starts[depth - 1];
    std::vector<std::shared_ptr<CALayer>> ordered(layers.size());
    for (size_t i = 0; i < layers.size(); ++i)
        ordered[starts[layerDepths[i]]++] = std::move(layers[i]);
    layers = std::move(ordered);
}

void CALayer::setNeedsLayout()
{
    // Already marked means already queued, or being laid out now off the main thread.
    if (std::exchange(m_needsLayout, true))
        return;
    if (!Environment::isInstalled() || !isMainThread()) {
        // A tree built off the main thread is its thread's alone: no pass
        // reaches it. Marks made by the layout itself are absorbed.
        layoutSublayers();
        // The flag stays set through layoutSublayers(), so marks it makes return at the exchange
        // above and are cleared here.
        m_needsLayout = false;
        return;
    }
    layerLayoutQueue().marked.push_back(weak_from_this());
    scheduleLayoutPass();
}

void CALayer::scheduleLayoutPass()
{
    assertMainThread("CALayer::scheduleLayoutPass");
    // Only the first mark since the last run posts a block.
    if (!std::exchange(layerLayoutQueue().posted, true))
        DispatchQueue::main()->async(&CALayer::runLayoutPass);
}

void CALayer::setLayoutPassPrelude(std::function<void()> prelude)
{
    assertMainThread("CALayer::setLayoutPassPrelude");
    layerLayoutQueue().prelude = std::move(prelude);
}

void CALayer::runLayoutPass()
{
    auto& queue = layerLayoutQueue();
    // Cleared before running, so layoutMarkedLayers() can post another block for layers it defers.
    queue.posted = false;
    // A copy, so a prelude that replaces itself through setLayoutPassPrelude() does not destroy
    // the function while it runs.
    if (auto prelude = queue.prelude)
        prelude();
    layoutMarkedLayers();
}

void CALayer::layOut(uint64_t pass)
{
    // The pass stamp is what limits each layer to one layout per pass.
    if (!m_needsLayout || m_layoutPass == pass)
        return;
    auto self = shared_from_this(); // the layout may release the layer's last holder
    // Cleared before layoutSublayers(), so a mark the layout makes queues the layer again; the
    // pass then finds it stamped and defers it.
    m_needsLayout = false;
    m_layoutPass = pass;
    layoutSublayers();
}

void CALayer::layoutMarkedLayers()
{
    assertMainThread("CALayer::layoutMarkedLayers");
    auto& queue = layerLayoutQueue();
    const uint64_t pass = ++queue.lastPass;
    std::vector<std::weak_ptr<CALayer>> laterPass;
    // Sublayers that a layout marks come round in the next batch of this pass.
    while (!queue.marked.empty()) {
        std::vector<std::shared_ptr<CALayer>> due;
        // Emptying the queue first lets the layouts of this batch mark layers into the next batch.
        for (auto& weak : std::exchange(queue.marked, {})) {
            auto layer = weak.lock();
            // Drops released layers and entries whose mark was already handled.
            if (!layer || !layer->m_needsLayout)
                continue;
            // Laid out in this pass already, so it waits for the next one.
            if (layer->m_layoutPass == pass)
                laterPass.push_back(std::move(weak));
            else
                due.push_back(std::move(layer));
        }
        // A superlayer lays out first, so sublayers it resizes and marks are handled after it.
        sortByDepth(due);
        for (const auto& layer : due)
            layer->layOut(pass);
    }
    if (laterPass.empty())
        return;
    // Deferred layers become the next pass's queue.
    queue.marked = std::move(laterPass);
    scheduleLayoutPass();
}

void CALayer::setAnchorPoint(CGPoint anchorPoint)
{
    // Unlike position and bounds, this posts no change and marks no layout.
    m_anchorPoint = anchorPoint;
}

void CALayer::setTransform(const CATransform3D& transform)
{
    m_transform = transform;
    // Cached so toSuperlayer(), fromSuperlayer() and setFrame() can skip matrix work for the
    // identity.
    m_transformIsIdentity = CATransform3DIsIdentity(transform);
}

CGRect CALayer::frame() const
{
    // The bounding box of the bounds' four corners mapped into the superlayer.
    return CGRectBoundingBoxOfMappedCorners(m_bounds, [this](CGPoint p) { return toSuperlayer(p); });
}

void CALayer::setFrame(CGRect frame)
{
    frame = CGRectStandardize(frame);
    CGSize size = frame.size;
    if (!m_transformIsIdentity) {
        // The frame size goes back through the inverse of the transform's affine part. A quarter
        // turn swaps width and height, with a sign that abs removes.
        size = CGSizeApplyAffineTransform(size, CGAffineTransformInvert(CATransform3DGetAffineTransform(m_transform)));
        size = { std::abs(size.width), std::abs(size.height) };
    }
    // The bounds' origin is kept; only its size follows the frame.
    setBounds({ m_bounds.origin, size });
    // Where the frame would sit with the position at the origin tells how far to move it.
    const CGRect current = this->frame();
    // A target origin of (10, 10) with the current frame at (-40, -40) and position (0, 0) moves
    // the position to (50, 50).
    setPosition({ frame.origin.x + m_position.x - current.origin.x, frame.origin.y + m_position.y - current.origin.y });
}

void CALayer::addSublayer(const std::shared_ptr<CALayer>& layer)
{
    // An index equal to the count appends the layer at the front.
    insertSublayer(layer, static_cast<long>(m_sublayers.size()));
}

void CALayer::insertSublayer(const std::shared_ptr<CALayer>& sublayer, long index)
{
    auto layer = sublayer; // the argument may live in the old superlayer's list
    if (!layer)
        return;
    takeFromSuperlayer(*layer);
    // Clamped after taking the layer out, since taking a layer of ours shrinks the count. Moving
    // the bottom one of three to index 3 clamps it to 2, the top.
    insertAt(layer, static_cast<size_t>(std::clamp<long>(index, 0, static_cast<long>(m_sublayers.size()))));
}

void CALayer::insertSublayerBelow(const std::shared_ptr<CALayer>& sublayer, const std::shared_ptr<CALayer>& sibling)
{
    insertBeside(sublayer, sibling, Side::Below);
}

void CALayer::insertSublayerAbove(const std::shared_ptr<CALayer>& sublayer, const std::shared_ptr<CALayer>& sibling)
{
    insertBeside(sublayer, sibling, Side::Above);
}

void CALayer::insertBeside(const std::shared_ptr<CALayer>& sublayer, const std::shared_ptr<CALayer>& sibling, Side side)
{
    auto layer = sublayer; // the argument may live in the old superlayer's list
    // Inserting a layer beside itself leaves everything as it is.
    if (!layer || layer == sibling)
        return;
    takeFromSuperlayer(*layer);
    // Searched after the removal, so the index reflects the list without the moved layer.
    auto found = std::find(m_sublayers.begin(), m_sublayers.end(), sibling);
    // A sibling that is not ours puts the layer at the bottom (below) or the top (above).
    if (found == m_sublayers.end())
        insertAt(layer, side == Side::Below ? 0 : m_sublayers.size());
    else
        insertAt(layer, static_cast<size_t>(found - m_sublayers.begin()) + (side == Side::Above ? 1 : 0));
}

void CALayer::takeFromSuperlayer(CALayer& layer)
{
    // Checked before anything changes, so a cycle stops the program rather than leaving a
    // half-moved layer.
    if (&layer == this || isDescendantOf(layer))
        fatal("CALayer: a layer cannot become a sublayer of itself or of its own sublayers");
    // This also takes out a layer that is already ours, so re-inserting it moves it.
    layer.removeFromSuperlayer();
}

void CALayer::insertAt(const std::shared_ptr<CALayer>& layer, size_t index)
{
    m_sublayers.insert(m_sublayers.begin() + static_cast<std::ptrdiff_t>(index), layer);
    layer->m_superlayer = weak_from_this();
    // A change of sublayers marks this layer for layout.
    setNeedsLayout();
}

void CALayer::removeFromSuperlayer()
{
    auto superlayer = m_superlayer.lock();
    if (!superlayer)
        return;
    auto self = shared_from_this(); // the superlayer may hold the last reference
    if (Environment::isInstalled())
        LayerAnimator::current().layerLeftTree(*this);
    auto& siblings = superlayer->m_sublayers;
    siblings.erase(std::find(siblings.begin(), siblings.end(), self));
    m_superlayer.reset();
    // The old superlayer's sublayers changed, so it is marked for layout.
    superlayer->setNeedsLayout();
}

bool CALayer::isDescendantOf(const CALayer& ancestor) const
{
    // A layer without sublayers can be no one's ancestor.
    if (ancestor.m_sublayers.empty())
        return false; // without climbing a deep tree
    for (auto layer = superlayer(); layer; layer = layer->superlayer())
        if (layer.get() == &ancestor)
            return true;
    return false;
}

CGPoint CALayer::toSuperlayer(CGPoint point) const
{
    const CGPoint anchor { m_bounds.origin.x + m_anchorPoint.x * m_bounds.size.width,
        m_bounds.origin.y + m_anchorPoint.y * m_bounds.size.height };
    const CGPoint offset { point.x - anchor.x, point.y - anchor.y };
    const CGPoint moved = m_transformIsIdentity ? offset : PlaneMap::of(m_transform).apply(offset);
    return { m_position.x + moved.x, m_position.y + moved.y };
}

CGPoint CALayer::fromSuperlayer(CGPoint point) const
{
    const CGPoint anchor { m_bounds.origin.x + m_anchorPoint.x * m_bounds.size.width,
        m_bounds.origin.y + m_anchorPoint.y * m_bounds.size.height };
    const CGPoint offset { point.x - m_position.x, point.y - m_position.y };
    // The inverse of toSuperlayer(), with its steps in reverse order.
    const CGPoint local = m_transformIsIdentity ? offset : PlaneMap::of(m_transform).inverted().apply(offset);
    return { local.x + anchor.x, local.y + anchor.y };
}

std::shared_ptr<const CALayer> CALayer::root() const
{
    std::shared_ptr<const CALayer> layer = shared_from_this();
    while (auto next = layer->superlayer())
        layer = next;
    return layer;
}

CGPoint CALayer::convert(CGPoint point, const CALayer& from, const CALayer& to)
{
    // Between neighbours without climbing the tree, as a walk down one does.
    if (&from == &to)
        return point;
    // A direct parent and child take a single step.
    if (to.m_superlayer.lock().get() == &from)
        return to.fromSuperlayer(point);
    if (from.m_superlayer.lock().get() == &to)
        return from.toSuperlayer(point);
    // Up from `from` to the nearest common ancestor, then down to `to`. With
    // none both meet in the space the roots are positioned in. Each chain is
    // walked once, so deep trees cost linear time.
    std::vector<std::shared_ptr<CALayer>> held;
    // held keeps each superlayer alive while the raw pointers in the chains are used.
    const auto chainToRoot = [&held](const CALayer& layer) {
        std::vector<const CALayer*> chain { &layer };
        for (auto up = layer.superlayer(); up; up = up->superlayer()) {
            chain.push_back(up.get());
            held.push_back(up);
        }
        return chain;
    };
    const auto up = chainToRoot(from), down = chainToRoot(to);
    size_t below = up.size(), above = down.size();
    // Strips the shared part of the two chains, counted from the root end. From B (B, A, R) to C
    // (C, A, R) leaves one step each: B up into A, then A down into C.
    while (below > 0 && above > 0 && up[below - 1] == down[above - 1]) {
        --below;
        --above;
    }
    for (size_t i = 0; i < below; ++i)
        point = up[i]->toSuperlayer(point);
    for (size_t i = above; i-- > 0;)
        point = down[i]->fromSuperlayer(point);
    return point;
}

CGRect CALayer::convert(CGRect rect, const CALayer& from, const CALayer& to)
{
    // The bounding box of the four converted corners.
    return CGRectBoundingBoxOfMappedCorners(rect, [&](CGPoint p) { return convert(p, from, to); });
}

CGPoint CALayer::convertPoint(CGPoint point, const std::shared_ptr<CALayer>& toLayer) const
{
    // A null layer stands for this tree's root.
    return convert(point, *this, toLayer ? *toLayer : *root());
}

CGPoint CALayer::convertPointFrom(CGPoint point, const std::shared_ptr<CALayer>& fromLayer) const
{
    return convert(point, fromLayer ? *fromLayer : *root(), *this);
}

CGRect CALayer::convertRect(CGRect rect, const std::shared_ptr<CALayer>& toLayer) const
{
    return convert(rect, *this, toLayer ? *toLayer : *root());
}

CGRect CALayer::convertRectFrom(CGRect rect, const std::shared_ptr<CALayer>& fromLayer) const
{
    return convert(rect, fromLayer ? *fromLayer : *root(), *this);
}

// One record per added animation: its private copy, its timing, and the flags that make its
// delegate hear of its start and stop once each.
struct CALayer::AddedAnimation {
    std::string key;
    std::shared_ptr<CAAnimation> animation;
    TimePoint begin;
    TimePoint end;
    double duration;
    // Begun when added, unless the first frame that commits it is earlier
    // (a frame that runs late keeps its own time): then it begins there, so
    // that frame shows its start rather than the model values.
    bool beginsByFirstFrame = false;
    bool started = false;
    bool ended = false;
    // Released when the animation ends, so that the transactions it was
    // added in can complete.
    std::vector<std::shared_ptr<void>> transactions;

    bool fillsForwards() const
    {
        const auto mode = animation->fillMode();
        return mode == CAAnimation::FillMode::Forwards || mode == CAAnimation::FillMode::Both;
    }

    void beginAt(TimePoint time)
    {
        begin = time;
        // Saturating, so a huge duration cannot overflow the end time.
        end = saturatingAdd(time, durationFromSeconds(duration));
    }
};

void CALayer::addAnimation(const std::shared_ptr<CAAnimation>& animation, const std::string& key)
{
    assertMainThread("CALayer::addAnimation");
    if (!animation)
        return;
    auto added = std::make_shared<AddedAnimation>();
    added->key = key;
    // The layer's copy, so later changes to the caller's animation do not reach it.
    added->animation = animation->copy();
    added->duration = animation->duration() > 0 ? animation->duration() : CATransaction::animationDuration();
    const bool ownBegin = animation->beginTime() != 0;
    // A non-zero begin time is taken as an absolute time on the clock, in seconds.
    added->beginAt(ownBegin ? TimePoint(durationFromSeconds(animation->beginTime())) : Clock::current().now());
    added->beginsByFirstFrame = !ownBegin;
    // These holds keep the transactions from completing until the animation ends or is stopped.
    added->transactions = CATransaction::holdsForAddedAnimation();
    // Done before the new record is pushed, so it is not removed by its own key.
    if (!key.empty())
        removeAnimationForKey(key);
    m_animations.push_back(std::move(added));
    needsCommit();
}

std::shared_ptr<CAAnimation> CALayer::animationForKey(const std::string& key) const
{
    // An empty key never matches.
    auto found = std::find_if(m_animations.begin(), m_animations.end(), [&](const auto& added) { return !key.empty() && added->key == key; });
    return found == m_animations.end() ? nullptr : (*found)->animation;
}

void CALayer::removeAnimationForKey(const std::string& key)
{
    assertMainThread("CALayer::removeAnimationForKey");
    std::vector<std::shared_ptr<AddedAnimation>> removed;
    // Collected first and stopped after the erase, so delegates see the list without them.
    std::erase_if(m_animations, [&](const auto& added) {
        if (key.empty() || added->key != key)
            return false;
        removed.push_back(added);
        return true;
    });
    stopAnimations(std::move(removed));
}

void CALayer::removeAllAnimations()
{
    assertMainThread("CALayer::removeAllAnimations");
    stopAnimations(std::exchange(m_animations, {}));
}

void CALayer::stopAnimations(std::vector<std::shared_ptr<AddedAnimation>> removed)
{
    if (removed.empty())
        return;
    auto self = shared_from_this(); // a delegate may release the layer
    // The next frame rebuilds the presented values without the removed animations.
    needsCommit();
    for (const auto& added : removed) {
        // Holds are released even for animations that already ended.
        added->transactions.clear();
        // Those already ended have told their delegates.
        if (std::exchange(added->ended, true))
            continue;
        if (auto delegate = added->animation->delegate())
            delegate->animationDidStop(*added->animation, false);
    }
}

std::vector<std::string> CALayer::animationKeys() const
{
    std::vector<std::string> keys;
    for (const auto& added : m_animations)
        if (!added->key.empty())
            keys.push_back(added->key);
    return keys;
}

void CALayer::needsCommit()
{
    m_needsCommit = true;
    // Registers the layer so the animator delivers a frame to commitFrame().
    LayerAnimator::current().layerNeedsFrame(shared_from_this());
}

bool CALayer::needsFrames() const
{
    return m_needsCommit || std::any_of(m_animations.begin(), m_animations.end(), [](const auto& added) { return !added->ended; });
}

void CALayer::commitFrame(TimePoint time)
{
    auto self = shared_from_this(); // a delegate may release the layer
    m_needsCommit = false;
    // Rebuilt from the model on every frame, so animation effects never accumulate.
    AnimatedValues values = modelValues();
    std::vector<std::shared_ptr<AddedAnimation>> started, finished;
    for (const auto& added : m_animations) {
        // The flag is spent on the first commit and only ever moves the begin earlier. Added at
        // 10.00 with a frame time of 9.98, the animation begins at 9.98 and that frame evaluates
        // it at 0.
        if (std::exchange(added->beginsByFirstFrame, false) && time < added->begin)
            added->beginAt(time);
        if (!added->started && time >= added->begin) {
            added->started = true;
            started.push_back(added);
        }
        // Starting and ending can fall on the same frame; the delegate then hears the start before
        // the stop.
        if (!added->ended && time >= added->end) {
            added->ended = true;
            added->transactions.clear();
            finished.push_back(added);
        }
        // One removed on completion shows nothing on its last frame, as on the frames after.
        if (added->ended && (!added->fillsForwards() || added->animation->isRemovedOnCompletion()))
            continue;
        // An ended animation that fills forwards is held at its full duration.
        const double local = added->ended ? added->duration : toSeconds(time - added->begin);
        added->animation->applyAt(local, added->duration, values);
    }
    // Dropped only after this frame has evaluated them.
    std::erase_if(m_animations, [](const auto& added) { return added->ended && added->animation->isRemovedOnCompletion(); });
    m_presented = values;
    // Delegates run over local lists after m_animations and m_presented are updated, so one that
    // adds or removes animations does not disturb these loops.
    for (const auto& added : started)
        if (auto delegate = added->animation->delegate())
            delegate->animationDidStart(*added->animation);
    for (const auto& added : finished)
        if (auto delegate = added->animation->delegate())
            delegate->animationDidStop(*added->animation, true);
}

AnimatedValues CALayer::modelValues() const
{
    return { m_position, m_bounds, m_opacity, m_transform, 1, m_backgroundColor };
}

std::shared_ptr<CALayer> CALayer::presentationLayer() const
{
    auto copy = create();
    presentInto(*copy);
    return copy;
}

void CALayer::presentInto(CALayer& copy) const
{
    // A key path takes its animated value only if the last frame set it.
    copy.m_position = m_presented.isSet("position") ? m_presented.position : m_position;
    copy.m_bounds = m_presented.isSet("bounds") ? m_presented.bounds : m_bounds;
    copy.m_opacity = m_presented.isSet("opacity") ? m_presented.opacity : m_opacity;
    copy.m_transform = m_presented.isSet("transform") ? m_presented.transform : m_transform;
    // The uniform scale goes on top of the model or animated transform.
    if (m_presented.isSet("transform.scale"))
        copy.m_transform = CATransform3DScale(copy.m_transform, m_presented.scale, m_presented.scale, m_presented.scale);
    // Recomputed, since the presented transform may differ from the model's.
    copy.m_transformIsIdentity = CATransform3DIsIdentity(copy.m_transform);
    copy.m_backgroundColor = m_presented.isSet("backgroundColor") ? m_presented.backgroundColor : m_backgroundColor;
    copy.m_anchorPoint = m_anchorPoint;
    copy.m_hidden = m_hidden;
    copy.m_zPosition = m_zPosition;
    copy.m_masksToBounds = m_masksToBounds;
    copy.m_contents = m_contents;
    copy.m_contentsScale = m_contentsScale;
    copy.m_edgeAntialiasingMask = m_edgeAntialiasingMask;
    copy.m_cornerRadius = m_cornerRadius;
    copy.m_borderWidth = m_borderWidth;
    copy.m_borderColor = m_borderColor;
    copy.m_blurRadius = m_blurRadius;
    copy.m_compositingFilter = m_compositingFilter;
    copy.m_shadowColor = m_shadowColor;
    copy.m_shadowOffset = m_shadowOffset;
    copy.m_shadowRadius = m_shadowRadius;
    copy.m_shadowOpacity = m_shadowOpacity;
}

void CALayer::setBlurRadius(double radius)
{
    // A NaN, infinite or negative radius leaves the old value.
    if (std::isfinite(radius) && radius >= 0)
        m_blurRadius = radius;
}

void CALayer::renderInContext(CGContext& context) const
{
    // Drawn in the layer's own space, without its position and transform.
    LayerRenderer::renderInLayerSpace(*this, context.cairo());
}
