/*
 * Drives the shared application object and what the system would do to it. Each environment has
 * its own instance in a slot, and a registry maps delegate class names to factories. Launch makes
 * one scene, attaches the existing windows to it, calls the delegate, posts the launch
 * notification and becomes active. Windows are held weakly and ordered on demand. Key status and
 * keyboard visibility are derived from the windows, and the keyboard notifications are built by
 * UIKeyboardUserInfo and read back by UIKeyboardFrameEnd. State changes pass through Inactive
 * between Active and Background, each calling the delegate and then posting. URL, icon and
 * selector answers come from Settings.
 */
#include "platform/uikit/UIApplication.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/Fatal.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/QuotedValue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/WeakBind.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITextEffectsWindow.h"
#include "platform/uikit/UITextInput.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/UIWindowScene.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <utility>

namespace {

// Released with the environment. Out of the slot first: windows released
// with the application find no application when they say goodbye.
struct SharedApplication {
    ~SharedApplication() { auto old = std::exchange(application, nullptr); }
    std::shared_ptr<UIApplication> application;
};

std::shared_ptr<UIApplication>& sharedSlot()
{
    // Each Environment holds its own slot, so a new environment starts with no application until
    // one is asked for.
    return Environment::current().shared<SharedApplication>().application;
}

std::map<std::string, UIApplicationDelegateFactory>& delegateClasses()
{
    // Allocated once and never freed, so a registration from any file's static initialiser finds
    // the map whatever the initialisation order.
    static auto* classes = new std::map<std::string, UIApplicationDelegateFactory>;
    return *classes;
}

} // namespace

std::shared_ptr<UIApplication> UIApplication::sharedApplication()
{
    assertMainThread("UIApplication::sharedApplication");
    auto& slot = sharedSlot();
    // Made on first use, before or without launch.
    if (!slot)
        slot = std::make_shared<UIApplication>();
    return slot;
}

std::shared_ptr<UIApplication> UIApplication::existing()
{
    // Neither asserts the main thread nor creates an application; it may return null.
    return sharedSlot();
}

std::shared_ptr<UIApplication> UIApplication::launch(const std::string& delegateClassName, const Value& launchOptions)
{
    assertMainThread("UIApplication::launch");
    auto found = delegateClasses().find(delegateClassName);
    if (found == delegateClasses().end())
        fatal("UIApplication: no application delegate class named \"" + delegateClassName + "\" is registered");
    // The factory is called once for this launch, and its delegate is handed to the other
    // overload.
    return launch(found->second(), launchOptions);
}

std::shared_ptr<UIApplication> UIApplication::launch(std::shared_ptr<UIApplicationDelegate> delegate, const Value& launchOptions)
{
    assertMainThread("UIApplication::launch");
    auto application = sharedApplication();
    // The flag is set before the delegate runs, so a launch attempted from inside
    // didFinishLaunchingWithOptions is also refused.
    if (application->m_launched)
        fatal("UIApplication: the application has already launched");
    application->m_launched = true;
    application->m_delegate = std::move(delegate);

    auto scene = UIWindowScene::create();
    scene->m_activationState = UISceneActivationState::ForegroundInactive;
    application->m_scenes.push_back(scene);
    // Windows made before launch join the scene here; later ones join it in addWindow.
    for (const auto& window : application->windows())
        if (!window->windowScene())
            window->setWindowScene(scene);

    // A local copy keeps the delegate alive even if its callback replaces it through setDelegate.
    if (auto delegate = application->m_delegate)
        delegate->didFinishLaunchingWithOptions(*application, launchOptions);
    NSNotificationCenter::defaultCenter().post(UIApplicationDidFinishLaunchingNotification, application.get(), launchOptions);
    // From the initial Inactive state, enterForeground returns early, so the only transition is
    // Inactive to Active, with just didBecomeActive called and posted.
    application->becomeActive();
    return application;
}

void UIApplication::terminate(int status)
{
    assertMainThread("UIApplication::terminate");
    // Only records the status and stops the loop; UIApplicationMain returns the status after run()
    // comes back.
    sharedApplication()->m_exitStatus = status;
    RunLoop::main().stop();
}

void UIApplication::setDelegate(std::shared_ptr<UIApplicationDelegate> delegate)
{
    assertMainThread("UIApplication::setDelegate");
    m_delegate = std::move(delegate);
}

std::vector<std::shared_ptr<UIWindow>> UIApplication::windows() const
{
    assertMainThread("UIApplication::windows");
    std::vector<std::shared_ptr<UIWindow>> windows;
    // Windows that have gone are skipped here but stay in m_windows until forgetWindow prunes
    // them.
    for (const auto& weakWindow : m_windows)
        if (auto window = weakWindow.lock())
            windows.push_back(std::move(window));
    std::sort(windows.begin(), windows.end(), [](const auto& lhs, const auto& rhs) {
        // Sorts ascending, so higher levels come later. At equal level, a window with a later
        // order stamp comes later, in front.
        return std::pair(lhs->windowLevel(), lhs->m_orderStamp) < std::pair(rhs->windowLevel(), rhs->m_orderStamp);
    });
    return windows;
}

std::shared_ptr<UIWindow> UIApplication::keyWindow() const
{
    assertMainThread("UIApplication::keyWindow");
    for (const auto& weakWindow : m_windows)
        if (auto window = weakWindow.lock(); window && window->m_isKey)
            return window;
    return nullptr;
}

std::vector<std::shared_ptr<UIWindowScene>> UIApplication::connectedScenes() const
{
    assertMainThread("UIApplication::connectedScenes");
    return m_scenes;
}

void UIApplication::addWindow(const std::shared_ptr<UIWindow>& window)
{
    m_windows.push_back(window);
    // Before launch there is no scene yet; launch attaches such windows later.
    if (!m_scenes.empty())
        window->setWindowScene(m_scenes.front());
}

void UIApplication::forgetWindow(const UIWindow* window)
{
    std::erase_if(m_windows, [window](const auto& weakWindow) {
        auto living = weakWindow.lock();
        // Also drops every expired entry while removing this window.
        return !living || living.get() == window;
    });
}

void UIApplication::makeKey(const UIWindow& window)
{
    // A window that cannot be key leaves every key flag unchanged.
    if (!window.canBecomeKeyWindow())
        return;
    for (const auto& weakWindow : m_windows)
        if (auto living = weakWindow.lock())
            living->m_isKey = living.get() == &window;
}

void UIApplication::passKeyStatusOn(UIWindow& leaving)
{
    std::shared_ptr<UIWindow> next;
    for (const auto& window : windows()) {
        if (window.get() != &leaving && !window->isHidden() && window->canBecomeKeyWindow())
            next = window; // the frontmost wins
    }
    // The leaving window loses key status even when no other window can take it.
    leaving.m_isKey = false;
    if (next)
        next->m_isKey = true;
}

bool UIApplication::isKeyboardVisible() const
{
    assertMainThread("UIApplication::isKeyboardVisible");
    return m_keyboardVisible;
}

UIApplication::FocusChange::FocusChange()
    : m_application(sharedApplication())
{
    // The counter supports nesting, and m_application keeps the application alive until the
    // destructor uses it.
    ++m_application->m_focusChanges;
}

UIApplication::FocusChange::~FocusChange()
{
    --m_application->m_focusChanges;
    // Inner destructors reach updateKeyboard with the count still above zero and return at once;
    // only the outermost one updates.
    m_application->updateKeyboard();
}

void UIApplication::updateKeyboard()
{
    // Example: focus moves from field A to field B inside one FocusChange. Neither step updates;
    // at the end a text input is still first responder, visibility is unchanged, and nothing is
    // posted.
    if (m_focusChanges > 0)
        return;
    const bool visible = std::any_of(m_windows.begin(), m_windows.end(), [](const auto& weakWindow) {
        auto window = weakWindow.lock();
        // Up exactly when some living window's first responder is a UITextInput.
        return window && dynamic_cast<UITextInput*>(window->m_firstResponder.lock().get());
    });
    // With no change, no window is touched and nothing is posted.
    if (visible == m_keyboardVisible)
        return;
    m_keyboardVisible = visible;
    // Both keyboard windows are made on the first change and kept afterwards.
    if (!m_textEffectsWindow) {
        m_textEffectsWindow = UITextEffectsWindow::create();
        m_remoteKeyboardWindow = UIRemoteKeyboardWindow::create();
    }
    // Keeps the application alive while observers of the windows and of the notification run.
    auto self = shared_from_this();
    // Copies: observers of a window becoming visible run in between.
    for (const auto& window : { m_textEffectsWindow, m_remoteKeyboardWindow })
        window->setHidden(!visible);
    const CGRect screen = UIScreen::mainScreen()->bounds();
    const double height = Settings::shared().keyboardHeight;
    // Example: an 844-tall screen and keyboard height 300 give a top of 544 when shown, and 844
    // when hidden, the same height just below the screen.
    const double top = visible ? CGRectGetMaxY(screen) - height : CGRectGetMaxY(screen);
    const CGRect endFrame = CGRectMake(CGRectGetMinX(screen), top, screen.size.width, height);
    NSNotificationCenter::defaultCenter().post(visible ? UIKeyboardWillShowNotification : UIKeyboardWillHideNotification, nullptr,
        UIKeyboardUserInfo(endFrame));
}

Value UIKeyboardUserInfo(CGRect endFrame)
{
    // A nested dictionary of four numbers, the shape UIKeyboardFrameEnd reads back.
    return Value::Dictionary { { UIKeyboardFrameEndUserInfoKey,
        Value::Dictionary { { "x", endFrame.origin.x }, { "y", endFrame.origin.y }, { "width", endFrame.size.width }, { "height", endFrame.size.height } } } };
}

std::optional<CGRect> UIKeyboardFrameEnd(const NSNotification& notification)
{
    const Value& frame = notification.userInfo[UIKeyboardFrameEndUserInfoKey];
    double parts[4] = {};
    const char* names[] = { "x", "y", "width", "height" };
    for (size_t i = 0; i < 4; ++i) {
        const Value& part = frame[names[i]];
        // Any part that is not a finite number, or a negative width or height, rejects the whole
        // frame; x and y may be negative.
        if (!part.isNumber() || !std::isfinite(part.asNumber()) || (i >= 2 && part.asNumber() < 0))
            return std::nullopt;
        parts[i] = part.asNumber();
    }
    return CGRectMake(parts[0], parts[1], parts[2], parts[3]);
}

bool UIApplication::canOpenURL(const NSURL& url) const
{
    assertMainThread("UIApplication::canOpenURL");
    std::string scheme = url.scheme();
    // Lower-cases the scheme so that "HTTPS" and "https" look up the same entry.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return !scheme.empty() && Settings::shared().installedURLSchemes.contains(scheme);
}

void UIApplication::openURL(std::shared_ptr<NSURL> url, Value, std::function<void(bool)> completion)
{
    assertMainThread("UIApplication::openURL");
    // A null URL counts as not opened and is not recorded.
    const bool opened = url && canOpenURL(*url);
    if (url)
        m_openedURLs.push_back(std::move(url));
    if (!completion)
        return;
    // Whether the URL could open is decided now. The completion always runs on a later turn of the
    // main queue, never inside openURL.
    DispatchQueue::main()->async(weakBind(weak_from_this(), [completion = std::move(completion), opened](UIApplication&) { completion(opened); }));
}

void UIApplication::notify(void (UIApplicationDelegate::*method)(UIApplication&), const char* notification)
{
    // Keeps the application alive while the delegate and the observers run.
    auto self = shared_from_this();
    if (auto delegate = m_delegate)
        ((*delegate).*method)(*this);
    // Posted even when there is no delegate.
    NSNotificationCenter::defaultCenter().post(notification, this);
}

void UIApplication::setSceneState(UISceneActivationState state)
{
    for (const auto& scene : m_scenes)
        scene->m_activationState = state;
}

void UIApplication::resignActive()
{
    assertMainThread("UIApplication::resignActive");
    // Only from Active. The delegate is called before the state changes, so it still sees Active.
    if (m_state != UIApplicationState::Active)
        return;
    notify(&UIApplicationDelegate::willResignActive, UIApplicationWillResignActiveNotification);
    m_state = UIApplicationState::Inactive;
    setSceneState(UISceneActivationState::ForegroundInactive);
}

void UIApplication::enterBackground()
{
    assertMainThread("UIApplication::enterBackground");
    if (m_state == UIApplicationState::Background)
        return;
    // Does nothing when already Inactive. didEnterBackground is called after the state has become
    // Background.
    resignActive();
    m_state = UIApplicationState::Background;
    setSceneState(UISceneActivationState::Background);
    notify(&UIApplicationDelegate::didEnterBackground, UIApplicationDidEnterBackgroundNotification);
}

void UIApplication::enterForeground()
{
    assertMainThread("UIApplication::enterForeground");
    if (m_state != UIApplicationState::Background)
        return;
    // willEnterForeground is called while the state is still Background.
    notify(&UIApplicationDelegate::willEnterForeground, UIApplicationWillEnterForegroundNotification);
    m_state = UIApplicationState::Inactive;
    setSceneState(UISceneActivationState::ForegroundInactive);
}

void UIApplication::becomeActive()
{
    assertMainThread("UIApplication::becomeActive");
    if (m_state == UIApplicationState::Active)
        return;
    // From Background this runs willEnterForeground, moves to Inactive, then to Active with
    // didBecomeActive; from Inactive it goes straight to Active.
    enterForeground();
    m_state = UIApplicationState::Active;
    setSceneState(UISceneActivationState::ForegroundActive);
    notify(&UIApplicationDelegate::didBecomeActive, UIApplicationDidBecomeActiveNotification);
}

bool UIApplication::deliverURL(const std::shared_ptr<NSURL>& url, const Value& options)
{
    assertMainThread("UIApplication::deliverURL");
    auto delegate = m_delegate;
    // False when there is no delegate.
    return delegate && delegate->openURL(*this, url, options);
}

bool UIApplication::deliverUserActivity(const std::shared_ptr<NSUserActivity>& activity, UIApplicationDelegate::RestorationHandler restorationHandler)
{
    assertMainThread("UIApplication::deliverUserActivity");
    auto delegate = m_delegate;
    if (!restorationHandler)
        restorationHandler = [](const std::vector<std::shared_ptr<void>>&) { };
    return delegate && delegate->continueUserActivity(*this, activity, std::move(restorationHandler));
}

void UIApplication::deliverShortcutItem(const UIApplicationShortcutItem& item, std::function<void(bool)> completion)
{
    assertMainThread("UIApplication::deliverShortcutItem");
    if (!completion)
        completion = [](bool) { };
    if (auto delegate = m_delegate)
        delegate->performActionForShortcutItem(*this, item, std::move(completion));
}

void registerApplicationDelegateClass(const std::string& name, UIApplicationDelegateFactory factory)
{
    // Registering a name again replaces the earlier factory.
    delegateClasses()[name] = std::move(factory);
}

int UIApplicationMain(int, char**, const std::string& principalClassName, const std::string& delegateClassName)
{
    assertMainThread("UIApplicationMain");
    if (!principalClassName.empty() && principalClassName != "UIApplication")
        fatal("UIApplicationMain: unknown principal class \"" + principalClassName + "\"");
    UIApplication::launch(delegateClassName);
    // Blocks until terminate stops the main run loop.
    RunLoop::main().run();
    return UIApplication::sharedApplication()->m_exitStatus;
}

bool UIApplication::supportsAlternateIcons() const
{
    assertMainThread("UIApplication::supportsAlternateIcons");
    return Settings::shared().supportsAlternateIcons;
}

std::optional<NSError> UIApplication::checkIconName(const std::optional<std::string>& name) const
{
    if (!supportsAlternateIcons())
        return NSError { "NSCocoaErrorDomain", 3328, "The requested operation is not supported on this device." };
    if (!name)
        return std::nullopt;
    const auto& declared = Settings::shared().alternateIconNames;
    // The name must match a declared name exactly, byte for byte.
    if (std::find(declared.begin(), declared.end(), *name) == declared.end())
        return NSError { "NSCocoaErrorDomain", 4, "The icon " + quotedValue(*name) + " is not declared by the app." };
    return std::nullopt;
}

void UIApplication::setAlternateIconName(const std::optional<std::string>& name, IconCompletion completion)
{
    assertMainThread("UIApplication::setAlternateIconName");
    changeIcon(name, std::move(completion), IconAlert::Shown);
}

void UIApplication::setAlternateIconNameWithoutAlert(UIApplication& self, const std::string&,
    const std::optional<std::string>& name, IconCompletion completion)
{
    assertMainThread("UIApplication::_setAlternateIconName");
    self.changeIcon(name, std::move(completion), IconAlert::None);
}

void UIApplication::changeIcon(const std::optional<std::string>& name, IconCompletion completion, IconAlert alert)
{
    auto error = checkIconName(name);
    if (!error) {
        // A refused change leaves both the icon name and the alert count untouched.
        m_alternateIconName = name;
        if (alert == IconAlert::Shown)
            ++m_iconChangeAlerts;
    }
    if (completion)
        DispatchQueue::main()->async([completion = std::move(completion), error] { completion(error); });
}

bool UIApplication::respondsToSelector(const std::string& selector) const
{
    // The public icon selectors are answered yes even on a device without support; the private one
    // only through methodForSelector.
    return selector == "supportsAlternateIcons" || selector == "alternateIconName"
        || selector == "setAlternateIconName:completionHandler:" || methodForSelector(selector) != nullptr;
}

UIApplication::IconSetterImplementation UIApplication::methodForSelector(const std::string& selector) const
{
    // The private setter is found only when the settings say the platform has it.
    if (selector == "_setAlternateIconName:completionHandler:" && Settings::shared().hasPrivateIconSetter)
        return &UIApplication::setAlternateIconNameWithoutAlert;
    return nullptr;
}
