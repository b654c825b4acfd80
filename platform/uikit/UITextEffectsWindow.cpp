/*
 * Creates the keyboard's windows at screen size, each factory setting the level declared by its
 * own class.
 */
#include "platform/uikit/UITextEffectsWindow.h"

#include "platform/uikit/UIScreen.h"

std::shared_ptr<UITextEffectsWindow> UITextEffectsWindow::create()
{
    auto window = adopt(new UITextEffectsWindow);
    // The level is set after construction, because create() assigns each class's own kLevel.
    window->setWindowLevel(kLevel);
    return window;
}

UITextEffectsWindow::UITextEffectsWindow()
    : UIWindow(UIScreen::mainScreen()->bounds())
{
}

std::shared_ptr<UIRemoteKeyboardWindow> UIRemoteKeyboardWindow::create()
{
    auto window = adopt(new UIRemoteKeyboardWindow);
    window->setWindowLevel(kLevel);
    return window;
}
