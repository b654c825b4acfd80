#pragma once

#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIView.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class UIViewController;
class UIWindowScene;

inline constexpr double UIWindowLevelNormal = 0;
inline constexpr double UIWindowLevelStatusBar = 1000;
inline constexpr double UIWindowLevelAlert = 2000;

// Posted on the default centre, with the window as object, each time a
// window goes from hidden to visible.
inline constexpr const char* UIWindowDidBecomeVisibleNotification = "UIWindowDidBecomeVisibleNotification";

// A root view that the application lists. The application holds windows
// weakly, as the platform does: whoever shows a window keeps it alive, and a
// released window leaves the list (and passes key status on). Windows start
// hidden; they are ordered by level, then by when they last became visible.
class UIWindow : public UIView {
public:
    static std::shared_ptr<UIWindow> create(CGRect frame);
    // Screen-sized, in `scene`.
    static std::shared_ptr<UIWindow> create(const std::shared_ptr<UIWindowScene>& scene);
    ~UIWindow() override;

    std::string className() const override { return "UIWindow"; }
    std::shared_ptr<UIWindow> window() const override;

    std::shared_ptr<UIViewController> rootViewController() const { return m_rootViewController; }
    // The controller's view becomes the window's bottom subview, sized to the
    // window; while the window is visible the controllers get their appearance calls.
    void setRootViewController(std::shared_ptr<UIViewController> controller);

    void makeKeyAndVisible();
    // Does nothing for a window that cannot become key.
    void makeKeyWindow();
    bool isKeyWindow() const { return m_isKey; }
    virtual bool canBecomeKeyWindow() const { return true; }
    void setHidden(bool hidden) override;

    double windowLevel() const { return m_windowLevel; }
    // Goes through the process-wide replacement when one is installed.
    virtual void setWindowLevel(double level);

    // Replaces the level setter of every window for the rest of the process.
    // The replacement gets the setter it replaces, to call as it sees fit.
    // Installed at most once per name; the call says whether this one was.
    using WindowLevelSetter = std::function<void(UIWindow& window, double level)>;
    using WindowLevelReplacement = std::function<void(UIWindow& window, double level, const WindowLevelSetter& original)>;
    static bool replaceWindowLevelSetter(const std::string& name, WindowLevelReplacement replacement);

    // By default the application's first scene, when it has one.
    std::shared_ptr<UIWindowScene> windowScene() const { return m_windowScene.lock(); }
    void setWindowScene(const std::shared_ptr<UIWindowScene>& scene);

    // Between this window's coordinates and another window's. Windows sit on
    // the screen at their frames; a null window stands for the screen.
    // Views of different windows convert through the screen the same way.
    CGPoint convertPointToWindow(CGPoint point, const std::shared_ptr<UIWindow>& window) const;
    CGPoint convertPointFromWindow(CGPoint point, const std::shared_ptr<UIWindow>& window) const;

    void layoutSubviews() override;

    // Where the window overlaps the screen's unsafe edges (Settings:
    // safeAreaInsetTop and safeAreaInsetBottom), in the window.
    UIEdgeInsets safeAreaInsets() const override;

    // The user's finger `identifier` at `location` (window coordinates). A
    // finger touching down goes to the view hitTest finds there (none: the
    // touch is lost) and to the gesture recognisers of that view and its
    // ancestors; its later phases go to the same recognisers. Phases of a
    // finger that is not down, and a second touch-down of one that is, are ignored.
    void sendTouch(UITouchPhase phase, CGPoint location, long identifier = 0);
    // A finger that is not down touches and lifts at `location`.
    void simulateTap(CGPoint location);

protected:
    explicit UIWindow(CGRect frame);
    void init() override;

private:
    friend class UIApplication;
    friend class UIResponder;

    std::shared_ptr<UIViewController> m_rootViewController;
    std::weak_ptr<UIWindowScene> m_windowScene;
    std::weak_ptr<UIResponder> m_firstResponder;
    struct TouchRoute {
        std::weak_ptr<UIView> view;
        std::vector<std::weak_ptr<UIGestureRecognizer>> recognizers;
    };
    // By finger, while it is down.
    std::map<long, TouchRoute> m_touches;
    double m_windowLevel = UIWindowLevelNormal;
    bool m_isKey = false;
    // Orders windows of equal level: renewed each time the window becomes visible.
    unsigned long long m_orderStamp = 0;
};
