/*
 * Schedules animation frames for layers and waits for transaction completions. layerNeedsFrame()
 * lists a layer once by address with a weak reference, and transactionCommitted() queues a
 * completion against a weak hold. frame() commits each live listed layer, drops layers with no
 * animations left, then runs the completions whose holds have expired. updateFrameCallback()
 * follows each change, keeping a frame callback registered only while something needs it.
 */
#include "platform/quartzcore/LayerAnimator.h"

#include "platform/foundation/Environment.h"
#include "platform/quartzcore/CALayer.h"

#include <algorithm>
#include <cmath>
#include <utility>

LayerAnimator& LayerAnimator::current()
{
    return Environment::current().shared<LayerAnimator>();
}

void LayerAnimator::layerNeedsFrame(const std::shared_ptr<CALayer>& layer)
{
    // operator[] inserts an empty weak entry for an address not seen before.
    auto& listed = m_listed[layer.get()];
    // An expired entry at the address is a released layer's, gone at the next frame.
    if (listed.lock() != layer) {
        listed = layer;
        m_layers.push_back({ layer.get(), layer });
    }
    updateFrameCallback();
}

void LayerAnimator::transactionCommitted(std::weak_ptr<void> animations, std::function<void()> completion)
{
    // Appended in commit order, which is the order frame() runs completions in.
    m_pending.push_back({ std::move(animations), std::move(completion) });
    updateFrameCallback();
}

void LayerAnimator::layerLeftTree(const CALayer& layer)
{
    // Live layers are gathered before any animation is removed, so the references stay held while
    // removeAllAnimations() runs.
    std::vector<std::shared_ptr<CALayer>> leaving;
    for (const auto& listed : m_layers)
        if (auto animated = listed.layer.lock(); animated && (animated.get() == &layer || animated->isDescendantOf(layer)))
            leaving.push_back(std::move(animated));
    for (const auto& animated : leaving)
        animated->removeAllAnimations();
}

void LayerAnimator::frame(double timestamp)
{
    const TimePoint time = RunLoop::frameTime(std::llround(timestamp * RunLoop::kFramesPerSecond));
    // The layers are locked up front so each stays alive through its commit; a layer listed during
    // these commits waits for the next frame.
    std::vector<std::shared_ptr<CALayer>> layers;
    for (const auto& listed : m_layers)
        if (auto layer = listed.layer.lock())
            layers.push_back(std::move(layer));
    // Delegates called from a commit may add animations to other layers.
    for (const auto& layer : layers)
        layer->commitFrame(time);
    // Keeps only live layers that still have animations; every other entry leaves both lists.
    std::erase_if(m_layers, [this](const Listed& listed) {
        auto layer = listed.layer.lock();
        if (layer && layer->hasAnimations())
            return false;
        // Only this entry's own: the address may have been listed again for a new layer.
        if (auto found = m_listed.find(listed.address); found != m_listed.end() && !found->second.owner_before(listed.layer)
            && !listed.layer.owner_before(found->second))
            m_listed.erase(found);
        return true;
    });

    // Completions are collected and run only after m_pending has been settled, so one that commits
    // a new transaction appends to it without disturbing the scan.
    std::vector<std::function<void()>> due;
    std::erase_if(m_pending, [&](Pending& pending) {
        if (!pending.animations.expired())
            return false;
        due.push_back(std::move(pending.completion));
        return true;
    });
    for (auto& completion : due)
        completion();
    // Checked last, so layers or transactions added by completions keep frames coming.
    updateFrameCallback();
}

void LayerAnimator::updateFrameCallback()
{
    const bool needed = !m_pending.empty() || std::any_of(m_layers.begin(), m_layers.end(), [](const Listed& listed) {
        auto layer = listed.layer.lock();
        return layer && layer->needsFrames();
    });
    if (!needed) {
        m_frameToken.reset();
        return;
    }
    if (!m_frameToken)
        m_frameToken = RunLoop::main().addFrameCallback([](double timestamp, double) { current().frame(timestamp); });
}
