/*
 * Makes reaction views, each presenting a new transparent scene of its frame size whenever bounds
 * are assigned.
 */
#include "Vorn/ReactionView.h"

#include "Vorn/ReactionScene.h"

std::shared_ptr<ReactionView> ReactionView::create(CGRect frame)
{
    return adopt(new ReactionView(frame));
}

void ReactionView::didAssignBounds()
{
    SKView::didAssignBounds();
    auto scene = ReactionScene::sceneWithSize(frame().size);
    setAllowsTransparency(true);
    presentScene(std::move(scene));
}
