#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"
#include "platform/uikit/NSUserActivity.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIApplicationShortcutItem.h"
#include "platform/uikit/UIWindowScene.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIWindow;

// A failure the system reports to a completion handler.
struct NSError {
    std::string domain;
    long code = 0;
    std::string localizedDescription;
};

enum class UIApplicationState { Active, Inactive, Background };

inline constexpr const char* UIApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char* UIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
inline constexpr const char* UIApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* UIApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* UIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";

// Posted on the default centre, with no object, as the keyboard comes up and
// goes down. The user info holds the keyboard's frame at the end of the
// move, in screen coordinates, under UIKeyboardFrameEndUserInfoKey: along
// the bottom of the screen, its full width, Settings::keyboardHeight tall,
// and just below the screen once down.
inline constexpr const char* UIKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* UIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";

// The user info of a keyboard notification whose end frame is `endFrame`,
// for whoever posts one.
Value UIKeyboardUserInfo(CGRect endFrame);
// The end frame a keyboard notification carries; none when its user info
// holds none, or one that is not a rectangle of finite numbers with a size
// not below 0 (anyone may post the names).
std::optional<CGRect> UIKeyboardFrameEnd(const NSNotification& notification);

// The shared application: its delegate, windows, scene and state. It exists
// from first use; launch() connects the scene and runs the delegate's launch.
// Each test environment starts with a fresh one (hooks installed on views,
// controllers and windows stay). Main thread only.
//
// What the system or the user would do to the app is driven from here: the
// state changes (each calls the delegate, then posts the notification with
// the application as object), incoming URLs, universal links and quick actions.
class UIApplication : public std::enable_shared_from_this<UIApplication> {
public:
    static std::shared_ptr<UIApplication> sharedApplication();

    // Makes the delegate from its registered class name (fatal when unknown)
    // and launches with it.
    static std::shared_ptr<UIApplication> launch(const std::string& delegateClassName, const Value& launchOptions = {});
    // Connects the scene, calls didFinishLaunchingWithOptions, posts
    // UIApplicationDidFinishLaunchingNotification and becomes active. Once per
    // application; a second launch is a programming error.
    static std::shared_ptr<UIApplication> launch(std::shared_ptr<UIApplicationDelegate> delegate, const Value& launchOptions = {});
    // Asks the main run loop to stop; UIApplicationMain returns `status`.
    static void terminate(int status);

    std::shared_ptr<UIApplicationDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::shared_ptr<UIApplicationDelegate> delegate);

    // Living windows, visible or not, back to front: by level, then by when
    // they last became visible.
    std::vector<std::shared_ptr<UIWindow>> windows() const;
    std::shared_ptr<UIWindow> keyWindow() const;
    // Whether the keyboard is up: while a text input is the first responder
    // of a window. The first time it comes up the application adds the
    // keyboard's two windows (UITextEffectsWindow just above normal windows,
    // UIRemoteKeyboardWindow above all) and keeps them for its life, as the
    // platform does: visible while the keyboard is up, hidden while it is down.
    // Each change posts UIKeyboardWillShowNotification or UIKeyboardWillHideNotification.
    bool isKeyboardVisible() const;
    std::vector<std::shared_ptr<UIWindowScene>> connectedScenes() const;
    UIApplicationState applicationState() const { return m_state; }

    // Whether an installed app handles the URL's scheme (from the settings).
    bool canOpenURL(const NSURL& url) const;
    // Records the URL and calls the completion, on a later turn of the main
    // queue, with whether it could be opened.
    void openURL(std::shared_ptr<NSURL> url, Value options, std::function<void(bool success)> completion = nullptr);
    // Every URL handed to openURL, in order.
    const std::vector<std::shared_ptr<NSURL>>& openedURLs() const { return m_openedURLs; }

    // Alternate icons: the device's support comes from the settings, the icon
    // names from what the app bundle declares (also the settings). The chosen
    // icon is remembered by the system, not the app. nullopt is the primary icon.
    using IconCompletion = std::function<void(const std::optional<NSError>& error)>;
    bool supportsAlternateIcons() const;
    std::optional<std::string> alternateIconName() const { return m_alternateIconName; }
    // Shows the system's "icon changed" alert; the completion runs on a later
    // turn of the main queue, with an error for an undeclared name.
    void setAlternateIconName(const std::optional<std::string>& name, IconCompletion completion);
    // How many times the system's alert was shown.
    int iconChangeAlertsShown() const { return m_iconChangeAlerts; }

    // Run-time method lookup by selector name, as the platform's message
    // lookup does it. The application answers only the selectors it has.
    bool respondsToSelector(const std::string& selector) const;
    using IconSetterImplementation = void (*)(UIApplication& self, const std::string& selector,
        const std::optional<std::string>& name, IconCompletion completion);
    // The implementation for an icon-setter selector, or null when there is none.
    IconSetterImplementation methodForSelector(const std::string& selector) const;

    // State changes. Each goes through the steps between, so enterBackground()
    // from active resigns active first and becomeActive() from the background
    // enters the foreground first; a change to the current state does nothing.
    void resignActive();
    void enterBackground();
    void enterForeground();
    void becomeActive();

    // The system delivering things to the app: each calls the delegate and returns its answer.
    bool deliverURL(const std::shared_ptr<NSURL>& url, const Value& options = {});
    bool deliverUserActivity(const std::shared_ptr<NSUserActivity>& activity,
        UIApplicationDelegate::RestorationHandler restorationHandler = nullptr);
    void deliverShortcutItem(const UIApplicationShortcutItem& item, std::function<void(bool succeeded)> completion);

    UIApplication() = default;

private:
    friend class UIResponder;
    friend class UIWindow;
    friend int UIApplicationMain(int argc, char** argv, const std::string& principalClassName, const std::string& delegateClassName);

    // Holds keyboard changes back until the outermost focus change ends, so
    // that focus moving from one text input to another keeps the keyboard up.
    class FocusChange {
    public:
        FocusChange();
        ~FocusChange();
        FocusChange(const FocusChange&) = delete;
        FocusChange& operator=(const FocusChange&) = delete;

    private:
        std::shared_ptr<UIApplication> m_application;
    };

    // The shared application if there is one; never makes one, from any thread.
    static std::shared_ptr<UIApplication> existing();
    void addWindow(const std::shared_ptr<UIWindow>& window);
    void forgetWindow(const UIWindow* window);
    void makeKey(const UIWindow& window);
    // Key status goes to the frontmost other visible window, if any.
    void passKeyStatusOn(UIWindow& leaving);
    // Brings the keyboard up or down to match the windows' first responders.
    void updateKeyboard();
    void setSceneState(UISceneActivationState state);
    void notify(void (UIApplicationDelegate::*method)(UIApplication&), const char* notification);

    std::shared_ptr<UIApplicationDelegate> m_delegate;
    std::vector<std::weak_ptr<UIWindow>> m_windows;
    std::weak_ptr<UIWindow> m_keyWindow;
    std::shared_ptr<UIWindow> m_textEffectsWindow;
    std::shared_ptr<UIWindow> m_remoteKeyboardWindow;
    bool m_keyboardVisible = false;
    int m_focusChanges = 0;
    std::vector<std::shared_ptr<UIWindowScene>> m_scenes;
    UIApplicationState m_state = UIApplicationState::Inactive;
    bool m_launched = false;
    std::vector<std::shared_ptr<NSURL>> m_openedURLs;
    int m_exitStatus = 0;
    std::optional<std::string> m_alternateIconName;
    int m_iconChangeAlerts = 0;

    // The private setter: no alert; an undeclared name is refused.
    static void setAlternateIconNameWithoutAlert(UIApplication& self, const std::string& selector,
        const std::optional<std::string>& name, IconCompletion completion);
    std::optional<NSError> checkIconName(const std::optional<std::string>& name) const;
    enum class IconAlert { Shown, None };
    void changeIcon(const std::optional<std::string>& name, IconCompletion completion, IconAlert alert);
};

using UIApplicationDelegateFactory = std::function<std::shared_ptr<UIApplicationDelegate>()>;
// Called from a static initialiser by the app, so the delegate can be named at launch.
void registerApplicationDelegateClass(const std::string& name, UIApplicationDelegateFactory factory);

// Launches with the delegate of the given class (the principal class must be
// empty or "UIApplication"), runs the main run loop until the program is asked
// to stop, and returns the exit status.
int UIApplicationMain(int argc, char** argv, const std::string& principalClassName, const std::string& delegateClassName);
