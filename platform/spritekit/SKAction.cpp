/*
 * Factories for the two action kinds; the fade's duration is normalised here.
 */
#include "platform/spritekit/SKAction.h"

#include <cmath>

std::shared_ptr<SKAction> SKAction::fadeAlphaTo(double alpha, double duration)
{
    // NaN, infinite, zero or negative durations become 0, which makes the fade land at its next
    // evaluation.
    return std::make_shared<SKAction>(Kind::FadeAlpha, alpha, std::isfinite(duration) && duration > 0 ? duration : 0);
}

std::shared_ptr<SKAction> SKAction::removeFromParent()
{
    return std::make_shared<SKAction>(Kind::RemoveFromParent, 0, 0);
}

SKAction::SKAction(Kind kind, double alpha, double duration)
    : m_kind(kind)
    , m_alpha(alpha)
    , m_duration(duration)
{
}
