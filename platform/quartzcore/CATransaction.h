#pragma once

#include <functional>
#include <memory>
#include <vector>

// Groups the animations added between begin() and commit(), which may nest.
// A completion block runs once, on a display frame of the main run loop,
// after every animation added inside the transaction (nested ones included)
// has ended, been removed, or gone with its layer. It always runs on a frame,
// never inside commit(): a transaction without animations completes on the
// next frame, so code after commit() has run by the time any completion does.
// Calls made outside begin()...commit() are ignored. Main thread only.
class CATransaction {
public:
    static void begin();
    static void commit();
    // Replaces the block of the innermost open transaction.
    static void setCompletionBlock(std::function<void()> block);
    // What animations without a duration of their own last when added inside
    // the innermost open transaction: 0.25 s unless set. A negative or
    // non-finite duration is ignored.
    static double animationDuration();
    static void setAnimationDuration(double seconds);

    // What an animation added now holds until it ends: each open transaction
    // waits for its holds to be released.
    static std::vector<std::shared_ptr<void>> holdsForAddedAnimation();
};
