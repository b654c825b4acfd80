/*
 * Builds the emitter view; every bounds assignment presents a new transparent scene sized to the
 * frame.
 */
#include "Vorn/ReactionEmitterView.h"

#include "Vorn/ReactionEmitterScene.h"

std::shared_ptr<ReactionEmitterView> ReactionEmitterView::create(CGRect frame)
{
    return adopt(new ReactionEmitterView(frame));
}

void ReactionEmitterView::didAssignBounds()
{
    SKView::didAssignBounds();
    auto scene = ReactionEmitterScene::sceneWithSize(frame().size);
    setAllowsTransparency(true);
    presentScene(std::move(scene));
}
