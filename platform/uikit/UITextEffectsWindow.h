#pragma once

#include "platform/uikit/UIWindow.h"

#include <memory>
#include <string>

// The keyboard's windows, made by the application when a text input first
// becomes first responder (see UIApplication::isKeyboardVisible). They are
// screen-sized, have no root view controller and never become key.
class UITextEffectsWindow : public UIWindow {
public:
    // Just above the app's normal windows.
    static constexpr double kLevel = UIWindowLevelNormal + 1;

    static std::shared_ptr<UITextEffectsWindow> create();

    std::string className() const override { return "UITextEffectsWindow"; }
    bool canBecomeKeyWindow() const override { return false; }

protected:
    UITextEffectsWindow();
};

// The window the keyboard itself sits in, above everything else the app shows.
class UIRemoteKeyboardWindow : public UITextEffectsWindow {
public:
    static constexpr double kLevel = 10000000;

    static std::shared_ptr<UIRemoteKeyboardWindow> create();

    std::string className() const override { return "UIRemoteKeyboardWindow"; }

private:
    UIRemoteKeyboardWindow() = default;
};
