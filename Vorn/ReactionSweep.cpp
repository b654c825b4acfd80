#include "Vorn/ReactionSweep.h"

#include "platform/quartzcore/CADisplayLink.h"
#include "platform/spritekit/SKPhysicsBody.h"
#include "platform/spritekit/SKScene.h"

#include <vector>

std::shared_ptr<CADisplayLink> ReactionSweep::start(const std::shared_ptr<SKScene>& scene, uint32_t category, double lowestY, double highestY)
{
    std::weak_ptr<SKScene> weakScene = scene;
    auto link = CADisplayLink::create([weakScene, category, lowestY, highestY](CADisplayLink& link) {
        auto scene = weakScene.lock();
        if (!scene) {
            link.invalidate();
            return;
        }
        sweep(*scene, category, lowestY, highestY);
    });
    link->addToRunLoop();
    return link;
}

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
