/*
 * Keeps a per-environment stack of open transactions, each with a completion, a default duration
 * and a hold token. begin() pushes a level, and the setters change only the innermost one.
 * commit() pops that level and hands its hold and completion to the LayerAnimator, which runs the
 * completion once the hold has expired.
 */
#include "platform/quartzcore/CATransaction.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/Time.h"
#include "platform/quartzcore/LayerAnimator.h"

#include <utility>

namespace {

constexpr double kDefaultAnimationDuration = 0.25;

struct OpenTransactions {
    struct Level {
        // Held by each animation added inside; expires when they have all ended.
        std::shared_ptr<void> animations = std::make_shared<char>();
        std::function<void()> completion;
        double duration = kDefaultAnimationDuration;
    };
    std::vector<Level> levels;
};

std::vector<OpenTransactions::Level>& levels()
{
    // Per environment, so each environment's transactions nest separately.
    return Environment::current().shared<OpenTransactions>().levels;
}

} // namespace

void CATransaction::begin()
{
    assertMainThread("CATransaction::begin");
    levels().emplace_back();
}

void CATransaction::commit()
{
    assertMainThread("CATransaction::commit");
    auto& open = levels();
    // An unmatched commit() is ignored.
    if (open.empty())
        return;
    // Moved out, then popped: the level's own shared_ptr dies at the end of this call, so only the
    // added animations' holds keep the token alive and the weak reference can expire.
    auto level = std::move(open.back());
    open.pop_back();
    // Without a completion nothing waits on the hold, so it is simply dropped.
    if (level.completion)
        LayerAnimator::current().transactionCommitted(level.animations, std::move(level.completion));
}

void CATransaction::setCompletionBlock(std::function<void()> block)
{
    assertMainThread("CATransaction::setCompletionBlock");
    if (auto& open = levels(); !open.empty())
        open.back().completion = std::move(block);
}

double CATransaction::animationDuration()
{
    assertMainThread("CATransaction::animationDuration");
    const auto& open = levels();
    return open.empty() ? kDefaultAnimationDuration : open.back().duration;
}

void CATransaction::setAnimationDuration(double seconds)
{
    assertMainThread("CATransaction::setAnimationDuration");
    // Negative, NaN and infinite durations leave the current value in place.
    if (auto& open = levels(); !open.empty() && isFiniteNonNegative(seconds))
        open.back().duration = seconds;
}

std::vector<std::shared_ptr<void>> CATransaction::holdsForAddedAnimation()
{
    std::vector<std::shared_ptr<void>> holds;
    // One hold per open level, outermost first, so an added animation delays every enclosing
    // transaction.
    for (const auto& level : levels())
        holds.push_back(level.animations);
    return holds;
}
