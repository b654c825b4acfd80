#pragma once

#include "framework/ViewManager.h"

// Registers "StickerTextView", set up on the main queue, with the props
// `text` (a string) and `fontSize` (a number). No events, no methods.
class StickerTextViewManager : public ViewManager {
public:
    StickerTextViewManager();

    bool requiresMainQueueSetup() const override { return true; }
    std::shared_ptr<UIView> view() override;
};
