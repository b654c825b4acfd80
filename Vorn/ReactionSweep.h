#pragma once

#include <cstdint>

class SKScene;

// Reactions leave a scene when they touch one of its bars, but the bars end
// and a reaction may pass their level beside them (thrown wide, spread past
// an end, or placed off screen by its caller); it would then be simulated
// and kept with its texture for as long as the scene lives. The scenes sweep
// at the end of each of their frames, so a scene whose view is out of its
// window does no work: every child of the scene whose body has `category`
// and whose position lies below `lowestY` or above `highestY` is removed.
// Main thread.
class ReactionSweep {
public:
    static void sweep(SKScene& scene, uint32_t category, double lowestY, double highestY);
};
