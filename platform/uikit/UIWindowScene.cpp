/*
 * Answers a scene's queries by filtering the application's shared window state rather than keeping
 * its own list. `windows` copies the application's windows and drops each one whose scene is not
 * this object, so the application's order is kept. `keyWindow` returns the application's key
 * window only when that window belongs here, and null otherwise. Each method first asserts that it
 * runs on the main thread.
 */
#include "platform/uikit/UIWindowScene.h"

#include "platform/foundation/Dispatch.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWindow.h"

std::shared_ptr<UIWindowScene> UIWindowScene::create()
{
    assertMainThread("UIWindowScene::create");
    return std::shared_ptr<UIWindowScene>(new UIWindowScene);
}

UISceneActivationState UIWindowScene::activationState() const
{
    assertMainThread("UIWindowScene::activationState");
    return m_activationState;
}

std::vector<std::shared_ptr<UIWindow>> UIWindowScene::windows() const
{
    assertMainThread("UIWindowScene::windows");
    auto windows = UIApplication::sharedApplication()->windows();
    std::erase_if(windows, [this](const auto& window) { return window->windowScene().get() != this; });
    return windows;
}

std::shared_ptr<UIWindow> UIWindowScene::keyWindow() const
{
    assertMainThread("UIWindowScene::keyWindow");
    auto window = UIApplication::sharedApplication()->keyWindow();
    return window && window->windowScene().get() == this ? window : nullptr;
}
