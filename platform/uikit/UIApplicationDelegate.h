/*
 * Declares the application's delegate, a base class whose virtual hooks cover launch, opening a
 * URL, continuing a user activity, a shortcut action and four lifecycle transitions. It also owns
 * the app's window through a shared pointer that is set and read by the caller.
 */
#pragma once

#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/NSUserActivity.h"
#include "platform/uikit/UIApplicationShortcutItem.h"

#include <functional>
#include <memory>
#include <vector>

// Forward declarations are enough because these types appear only as references or smart pointers.
class UIApplication;
class UIWindow;

// The application's delegate. Every operation is optional: by default it does
// nothing and answers false. Called on the main thread.
class UIApplicationDelegate {
public:
    using RestorationHandler = std::function<void(const std::vector<std::shared_ptr<void>>& restorableObjects)>;

    virtual ~UIApplicationDelegate() = default;

    virtual bool didFinishLaunchingWithOptions(UIApplication& application, const Value& launchOptions);
    virtual bool openURL(UIApplication& application, const std::shared_ptr<NSURL>& url, const Value& options);
    virtual bool continueUserActivity(UIApplication& application, const std::shared_ptr<NSUserActivity>& userActivity,
        RestorationHandler restorationHandler);
    virtual void performActionForShortcutItem(UIApplication& application, const UIApplicationShortcutItem& shortcutItem,
        std::function<void(bool succeeded)> completion);
    virtual void willResignActive(UIApplication& application);
    virtual void didEnterBackground(UIApplication& application);
    virtual void willEnterForeground(UIApplication& application);
    virtual void didBecomeActive(UIApplication& application);

    // Hands back a shared pointer, so the caller co-owns the window; it is null until setWindow.
    std::shared_ptr<UIWindow> window() const { return m_window; }
    // Takes the pointer by value and moves it in, so passing a temporary adds no extra reference
    // count.
    void setWindow(std::shared_ptr<UIWindow> window) { m_window = std::move(window); }

protected:
    // Protected so that only a subclass can be constructed.
    UIApplicationDelegate() = default;

private:
    // A strong reference: the delegate keeps the window alive while it holds it.
    std::shared_ptr<UIWindow> m_window;
};
