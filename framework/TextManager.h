#pragma once

#include "framework/ViewManager.h"

// Registers "Text": a UILabel, wrapped at its width, with the props "text",
// "color" (black when reset), "fontSize" (17 when reset), "fontFamily" (a
// family that is not installed, or none, is the default one) and
// "textAlign" ("left", "center", "right"; anything else is natural). A font
// size that gives no font (not positive, or over 1,000,000 points) leaves the
// font as it was.
class TextManager : public ViewManager {
public:
    TextManager();

    std::shared_ptr<UIView> view() override;
};
