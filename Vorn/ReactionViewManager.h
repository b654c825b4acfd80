#pragma once

#include "framework/ViewManager.h"

// Registers "ReactionView" with its props `emoji`, `size` and `imageUrl`.
// No events, no methods.
class ReactionViewManager : public ViewManager {
public:
    ReactionViewManager();

    std::shared_ptr<UIView> view() override;
};
