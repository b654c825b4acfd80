#pragma once

#include <cstdint>
#include <memory>

class CADisplayLink;
class SKScene;

// Reactions leave a scene when they touch one of its bars, but the bars end
// and a reaction may pass their level beside them (thrown wide, spread past
// an end, or placed off screen by its caller); it would then be simulated
// and kept with its texture for as long as the scene lives. A sweep removes,
// once per display frame, every child of the scene whose body has `category`
// and whose position lies below `lowestY` or above `highestY`.
class ReactionSweep {
public:
    // Holds the scene weakly and ends with it. Main thread.
    static std::shared_ptr<CADisplayLink> start(const std::shared_ptr<SKScene>& scene, uint32_t category, double lowestY, double highestY);
    // One sweep now.
    static void sweep(SKScene& scene, uint32_t category, double lowestY, double highestY);
};
