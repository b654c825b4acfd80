#pragma once

#include "platform/foundation/RunLoop.h"

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class CALayer;

// Drives the display frames of layer animations, one per environment. It
// asks the main run loop for frames only while a layer has an animation still
// to run or a frame to commit, or a transaction waits for its completion, so
// an idle app schedules no frames. On each frame it commits every animated
// layer at the frame's media time, then runs the completions of committed
// transactions whose animations have all ended, in commit order.
class LayerAnimator {
public:
    static LayerAnimator& current();

    void layerNeedsFrame(const std::shared_ptr<CALayer>& layer);
    // `animations` expires once every animation of the transaction has ended.
    void transactionCommitted(std::weak_ptr<void> animations, std::function<void()> completion);
    // Ends the animations of `layer` and of its sublayers.
    void layerLeftTree(const CALayer& layer);

private:
    void frame(double timestamp);
    void updateFrameCallback();

    struct Pending {
        std::weak_ptr<void> animations;
        std::function<void()> completion;
    };
    struct Listed {
        const CALayer* address;
        std::weak_ptr<CALayer> layer;
    };
    std::vector<Listed> m_layers;
    // The listed layers by address, so that listing is not a scan of them all.
    std::unordered_map<const CALayer*, std::weak_ptr<CALayer>> m_listed;
    std::vector<Pending> m_pending;
    std::shared_ptr<RunLoop::FrameToken> m_frameToken;
};
