/*
 * Removes a scene's out-of-range reaction sprites, gathering them first so the scene's children do
 * not change while they are being walked.
 */
#include "Vorn/ReactionSweep.h"

#include "platform/spritekit/SKPhysicsBody.h"
#include "platform/spritekit/SKScene.h"

#include <vector>

void ReactionSweep::sweep(SKScene& scene, uint32_t category, double lowestY, double highestY)
{
    std::vector<std::shared_ptr<SKNode>> gone;
    for (const auto& child : scene.children()) {
        const auto& body = child->physicsBody();
        if (!body || body->categoryBitMask() != category)
            continue;
        const double y = child->position().y;
        if (y < lowestY || y > highestY)
            gone.push_back(child);
    }
    for (const auto& node : gone)
        node->removeFromParent();
}
