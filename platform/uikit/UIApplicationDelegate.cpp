/*
 * Default bodies for every delegate hook. The three that answer a request return false, and the
 * shortcut action and lifecycle notifications do nothing, so a subclass overrides only the hooks
 * it needs.
 */
#include "platform/uikit/UIApplicationDelegate.h"

bool UIApplicationDelegate::didFinishLaunchingWithOptions(UIApplication&, const Value&)
{
    return false;
}

bool UIApplicationDelegate::openURL(UIApplication&, const std::shared_ptr<NSURL>&, const Value&)
{
    return false;
}

bool UIApplicationDelegate::continueUserActivity(UIApplication&, const std::shared_ptr<NSUserActivity>&, RestorationHandler)
{
    return false;
}

// This default never calls the completion.
void UIApplicationDelegate::performActionForShortcutItem(UIApplication&, const UIApplicationShortcutItem&, std::function<void(bool)>)
{
}

void UIApplicationDelegate::willResignActive(UIApplication&)
{
}

void UIApplicationDelegate::didEnterBackground(UIApplication&)
{
}

void UIApplicationDelegate::willEnterForeground(UIApplication&)
{
}

void UIApplicationDelegate::didBecomeActive(UIApplication&)
{
}
