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
    const bool known = std::any_of(m_layers.begin(), m_layers.end(), [&](const auto& weak) { return weak.lock() == layer; });
    if (!known)
        m_layers.push_back(layer);
    updateFrameCallback();
}

void LayerAnimator::transactionCommitted(std::weak_ptr<void> animations, std::function<void()> completion)
{
    m_pending.push_back({ std::move(animations), std::move(completion) });
    updateFrameCallback();
}

void LayerAnimator::layerLeftTree(const CALayer& layer)
{
    std::vector<std::shared_ptr<CALayer>> leaving;
    for (const auto& weak : m_layers)
        if (auto animated = weak.lock(); animated && (animated.get() == &layer || animated->isDescendantOf(layer)))
            leaving.push_back(std::move(animated));
    for (const auto& animated : leaving)
        animated->removeAllAnimations();
}

void LayerAnimator::frame(double timestamp)
{
    const TimePoint time = RunLoop::frameTime(std::llround(timestamp * RunLoop::kFramesPerSecond));
    std::vector<std::shared_ptr<CALayer>> layers;
    for (const auto& weak : m_layers)
        if (auto layer = weak.lock())
            layers.push_back(std::move(layer));
    // Delegates called from a commit may add animations to other layers.
    for (const auto& layer : layers)
        layer->commitFrame(time);
    std::erase_if(m_layers, [](const auto& weak) {
        auto layer = weak.lock();
        return !layer || !layer->hasAnimations();
    });

    std::vector<std::function<void()>> due;
    std::erase_if(m_pending, [&](Pending& pending) {
        if (!pending.animations.expired())
            return false;
        due.push_back(std::move(pending.completion));
        return true;
    });
    for (auto& completion : due)
        completion();
    updateFrameCallback();
}

void LayerAnimator::updateFrameCallback()
{
    const bool needed = !m_pending.empty() || std::any_of(m_layers.begin(), m_layers.end(), [](const auto& weak) {
        auto layer = weak.lock();
        return layer && layer->needsFrames();
    });
    if (!needed) {
        m_frameToken.reset();
        return;
    }
    if (!m_frameToken)
        m_frameToken = RunLoop::main().addFrameCallback([](double timestamp, double) { current().frame(timestamp); });
}
