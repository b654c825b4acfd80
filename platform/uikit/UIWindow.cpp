/*
 * Manages windows: their registration with the application, their root controller, visibility,
 * level, coordinate conversion and touch routing. A window registers itself once it is owned and
 * unregisters on destruction, handing key status on if it held it. Root changes and visibility
 * changes drive the root controller's appearance calls. Disappearing ends at once, while appearing
 * ends on the next turn of the main queue. Level changes pass through a chain of named
 * replacements kept in shared environment state. Each finger's recognisers are fixed at touch-down
 * and reused for its later phases.
 */
#include "platform/uikit/UIWindow.h"

#include "platform/foundation/Environment.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/WeakBind.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UISheetPresentationController.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindowScene.h"

#include <set>
#include <utility>

namespace {

// One counter for all windows, starting at 1, so a window shown later always gets a larger stamp
// than one shown earlier.
unsigned long long nextOrderStamp()
{
    static unsigned long long stamp = 0;
    return ++stamp;
}

// names refuses a second install under the same name; current is the outermost setter of the
// chain, and stays empty until the first replacement.
struct LevelSetters {
    std::set<std::string> names;
    UIWindow::WindowLevelSetter current;
};

LevelSetters& levelSetters()
{
    return Environment::current().shared<LevelSetters>();
}

} // namespace

std::shared_ptr<UIWindow> UIWindow::create(CGRect frame)
{
    return adopt(new UIWindow(frame));
}

std::shared_ptr<UIWindow> UIWindow::create(const std::shared_ptr<UIWindowScene>& scene)
{
    // The scene is set after adopt, so the window is already listed by the application when it
    // joins the scene.
    auto window = adopt(new UIWindow(UIScreen::mainScreen()->bounds()));
    window->setWindowScene(scene);
    return window;
}

UIWindow::UIWindow(CGRect frame)
    : UIView(frame)
    , m_orderStamp(nextOrderStamp())
{
    // Windows begin hidden; makeKeyAndVisible or setHidden(false) shows them and starts the root
    // controller's appearance.
    layer()->setHidden(true);
}

void UIWindow::init()
{
    UIView::init();
    // Registration needs the window already owned by a shared_ptr, which is why it happens here
    // rather than in the constructor.
    UIApplication::sharedApplication()->addWindow(std::static_pointer_cast<UIWindow>(self()));
}

UIWindow::~UIWindow()
{
    // With no application left there is nothing to unregister from. Otherwise key status is passed
    // on before the window is forgotten.
    auto application = UIApplication::existing();
    if (!application)
        return;
    if (m_isKey)
        application->passKeyStatusOn(*this);
    application->forgetWindow(this);
    application->updateKeyboard(); // the first responder goes with the window
}

std::shared_ptr<UIWindow> UIWindow::window() const
{
    assertMainThread("UIWindow::window");
    return std::const_pointer_cast<UIWindow>(std::static_pointer_cast<const UIWindow>(self()));
}

void UIWindow::setRootViewController(std::shared_ptr<UIViewController> controller)
{
    assertMainThread("UIWindow::setRootViewController");
    // Setting the same controller again triggers no appearance calls and no view moves.
    if (controller == m_rootViewController)
        return;
    auto self = std::static_pointer_cast<UIWindow>(this->self());
    const bool visible = !isHidden();
    if (auto old = std::exchange(m_rootViewController, controller)) {
        if (visible)
            old->beginAppearanceTransition(false, false);
        // The old view is removed only while it is still this window's child; a view already moved
        // elsewhere is left where it is.
        if (auto view = old->viewIfLoaded(); view && view->superview() == self)
            view->removeFromSuperview();
        if (visible)
            old->endAppearanceTransition();
    }
    if (!controller)
        return;
    if (visible)
        controller->beginAppearanceTransition(true, false);
    auto view = controller->view();
    view->setFrame(bounds());
    // Index 0 keeps the root view beneath any other subviews of the window, such as presented
    // controllers' views.
    insertSubview(view, 0);
    if (visible)
        DispatchQueue::main()->async(weakBind(controller, &UIViewController::endAppearanceTransition));
}

void UIWindow::makeKeyAndVisible()
{
    assertMainThread("UIWindow::makeKeyAndVisible");
    makeKeyWindow();
    setHidden(false);
}

void UIWindow::makeKeyWindow()
{
    assertMainThread("UIWindow::makeKeyWindow");
    UIApplication::sharedApplication()->makeKey(*this);
}

void UIWindow::setHidden(bool hidden)
{
    assertMainThread("UIWindow::setHidden");
    // An unchanged state returns early, so no appearance calls and no notification are repeated.
    if (hidden == isHidden())
        return;
    auto self = this->self();
    UIView::setHidden(hidden);
    auto root = m_rootViewController;
    if (hidden) {
        if (root) {
            root->beginAppearanceTransition(false, false);
            root->endAppearanceTransition();
        }
        // A hidden window cannot stay key, so key status moves to another window.
        if (m_isKey)
            UIApplication::sharedApplication()->passKeyStatusOn(*this);
        return;
    }
    // A fresh stamp puts this window above the other windows of its level.
    m_orderStamp = nextOrderStamp();
    if (root) {
        root->beginAppearanceTransition(true, false);
        DispatchQueue::main()->async(weakBind(root, &UIViewController::endAppearanceTransition));
    }
    NSNotificationCenter::defaultCenter().post(UIWindowDidBecomeVisibleNotification, this);
}

void UIWindow::setWindowLevel(double level)
{
    assertMainThread("UIWindow::setWindowLevel");
    auto self = this->self(); // a replacement may post notifications whose observers drop the window
    if (const auto& replaced = levelSetters().current)
        replaced(*this, level);
    else
        m_windowLevel = level;
}

bool UIWindow::replaceWindowLevelSetter(const std::string& name, WindowLevelReplacement replacement)
{
    assertMainThread("UIWindow::replaceWindowLevelSetter");
    auto& setters = levelSetters();
    if (!setters.names.insert(name).second)
        return false;
    WindowLevelSetter original = setters.current;
    // The first replacement wraps a plain store into m_windowLevel. Each later one wraps the whole
    // chain before it, so the last installed runs first. For example, with A and then B installed,
    // setWindowLevel calls B, B receives a setter that runs A, and A receives the plain store.
    if (!original)
        original = [](UIWindow& window, double level) { window.m_windowLevel = level; };
    setters.current = [replacement = std::move(replacement), original](UIWindow& window, double level) {
        replacement(window, level, original);
    };
    return true;
}

void UIWindow::setWindowScene(const std::shared_ptr<UIWindowScene>& scene)
{
    assertMainThread("UIWindow::setWindowScene");
    m_windowScene = scene;
}

namespace {

// Layers of different trees meet in the space their roots are positioned in,
// which for windows is the screen; a lone layer at the origin is that space.
std::shared_ptr<CALayer> layerOrScreen(const std::shared_ptr<UIWindow>& window)
{
    // A new layer sits at the origin of the space that window layers are positioned in, so it acts
    // as the screen.
    return window ? window->layer() : CALayer::create();
}

} // namespace

CGPoint UIWindow::convertPointToWindow(CGPoint point, const std::shared_ptr<UIWindow>& window) const
{
    assertMainThread("UIWindow::convertPointToWindow");
    return layer()->convertPoint(point, layerOrScreen(window));
}

CGPoint UIWindow::convertPointFromWindow(CGPoint point, const std::shared_ptr<UIWindow>& window) const
{
    assertMainThread("UIWindow::convertPointFromWindow");
    return layer()->convertPointFrom(point, layerOrScreen(window));
}

void UIWindow::layoutSubviews()
{
    UIView::layoutSubviews();
    if (!m_rootViewController)
        return;
    auto view = m_rootViewController->viewIfLoaded();
    // The root view is resized only while it is still this window's direct child.
    if (view && view->superview().get() == this)
        view->setFrame(bounds());
    // Walks the whole presentation chain from the root, letting each sheet controller lay itself
    // out against this window.
    for (auto presented = m_rootViewController->presentedViewController(); presented; presented = presented->presentedViewController()) {
        if (presented->m_sheetPresentationController)
            presented->m_sheetPresentationController->containerDidLayout(*this);
    }
}

UIEdgeInsets UIWindow::safeAreaInsets() const
{
    assertMainThread("UIWindow::safeAreaInsets");
    const auto& settings = Settings::shared();
    // Only the top and bottom insets come from Settings; the left and right insets are always
    // zero.
    const UIEdgeInsets screenInsets { settings.safeAreaInsetTop, 0, settings.safeAreaInsetBottom, 0 };
    return safeAreaInsetsWithin(frame(), UIEdgeInsetsInsetRect(UIScreen::mainScreen()->bounds(), screenInsets));
}

void UIWindow::sendTouch(UITouchPhase phase, CGPoint location, long identifier)
{
    assertMainThread("UIWindow::sendTouch");
    auto self = std::static_pointer_cast<UIWindow>(this->self()); // a target may release the window
    UITouch touch { identifier, phase, location, self, {} };
    TouchRoute route;
    auto found = m_touches.find(identifier);
    // A second touch-down of a finger already down is dropped, and a touch-down that hits no view
    // is dropped without recording a route.
    if (phase == UITouchPhase::Began) {
        if (found != m_touches.end())
            return;
        auto hit = hitTest(location);
        if (!hit)
            return;
        touch.view = hit;
        route.view = hit;
        // Recognisers are gathered from the hit view outward through its ancestors. A disabled
        // recogniser, or one its delegate refuses at touch-down, is left out for the whole touch.
        for (auto view = hit; view; view = view->superview()) {
            for (const auto& recognizer : view->gestureRecognizers()) {
                auto delegate = recognizer->delegate();
                if (recognizer->isEnabled() && (!delegate || delegate->gestureRecognizerShouldReceiveTouch(*recognizer, touch)))
                    route.recognizers.push_back(recognizer);
            }
        }
        m_touches.emplace(identifier, route);
    } else {
        if (found == m_touches.end())
            return;
        // The route is copied before an Ended or Cancelled phase erases it, so that final phase is
        // still delivered.
        route = found->second;
        touch.view = route.view;
        if (phase == UITouchPhase::Ended || phase == UITouchPhase::Cancelled)
            m_touches.erase(found);
    }
    // Recognisers are held weakly, so one released while the finger is down is simply skipped.
    for (const auto& weakRecognizer : route.recognizers) {
        if (auto recognizer = weakRecognizer.lock())
            recognizer->receiveTouch(touch);
    }
}

void UIWindow::simulateTap(CGPoint location)
{
    assertMainThread("UIWindow::simulateTap");
    long identifier = 0;
    // Picks the lowest identifier not down; with fingers 0 and 1 down, the tap uses 2.
    while (m_touches.contains(identifier))
        ++identifier;
    sendTouch(UITouchPhase::Began, location, identifier);
    sendTouch(UITouchPhase::Ended, location, identifier);
}
