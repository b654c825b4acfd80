#pragma once

#include <memory>

class SKNode;

// What a node does over time, run by its scene's display frames. Only the
// kinds the app uses: a linear fade of alpha and removal from the parent.
class SKAction {
public:
    // Linear from the alpha the node has when the action is run to `alpha`
    // over `duration` seconds of clock time; a duration that is not a
    // positive finite number sets the alpha at the next frame.
    static std::shared_ptr<SKAction> fadeAlphaTo(double alpha, double duration);
    // Takes the node out of its parent at the next frame.
    static std::shared_ptr<SKAction> removeFromParent();

    double duration() const { return m_duration; }

    enum class Kind { FadeAlpha, RemoveFromParent };
    SKAction(Kind kind, double alpha, double duration);

private:
    friend class SKNode;

    Kind m_kind;
    double m_alpha;
    double m_duration;
};
