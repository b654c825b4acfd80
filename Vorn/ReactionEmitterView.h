#pragma once

#include "platform/spritekit/SKView.h"

// The emitter's view: every bounds assignment, even one that repeats the
// size, presents a fresh transparent ReactionEmitterScene of the view's size,
// which drops the previous scene and all its reactions.
class ReactionEmitterView : public SKView {
public:
    static std::shared_ptr<ReactionEmitterView> create(CGRect frame = CGRectZero);

    std::string className() const override { return "ReactionEmitterView"; }
    void didAssignBounds() override;

protected:
    using SKView::SKView;
};
