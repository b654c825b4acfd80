/*
 * Registers the reaction view manager, binds the three JavaScript props to ReactionView setters,
 * and creates each view with an empty frame.
 */
#include "Vorn/ReactionViewManager.h"

#include "Vorn/ReactionView.h"
#include "framework/ModuleRegistry.h"

VORN_EXPORT_VIEW_MANAGER(ReactionViewManager);

ReactionViewManager::ReactionViewManager()
{
    exportViewProp("emoji", &ReactionView::setEmoji);
    exportViewProp("size", &ReactionView::setSize);
    exportViewProp("imageUrl", &ReactionView::setImageUrl);
}

std::shared_ptr<UIView> ReactionViewManager::view()
{
    return ReactionView::create();
}
