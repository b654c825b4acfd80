#pragma once

#include "platform/uikit/UIResponder.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class UISheetPresentationController;
class UIView;

enum class UIModalPresentationStyle { FullScreen, PageSheet, FormSheet, OverFullScreen, OverCurrentContext, Automatic };

// A controller of one view (loaded on first use), with child controllers and
// modal presentation. Main thread only.
//
// Presentation puts the presented controller's view on top of the window of
// the presenting controller's view and ends after kTransitionDuration of clock
// time when animated, or on the next turn of the main queue when not. The
// calls, in order: presented viewWillAppear, presenter viewWillDisappear (only
// for full-screen styles, whose presenter view then leaves the window when
// the transition ends), presenter viewDidDisappear (likewise), presented
// viewDidAppear, the completion. Dismissal mirrors it. A page or form sheet
// (the default style) is laid out by its sheet presentation controller at the
// bottom of the window instead of filling it. The controller that
// presents is the outermost parent of the one asked to; it presents one
// controller at a time: asking again, or asking while its view is in no
// window, prints a warning and does nothing (the completion is not called).
class UIViewController : public UIResponder {
public:
    static constexpr double kTransitionDuration = 0.3;

    static std::shared_ptr<UIViewController> create();
    ~UIViewController() override;

    virtual std::string className() const { return "UIViewController"; }
    // "<ClassName: 0x...>", as the platform prints a controller.
    std::string description() const;

    // Loads the view (loadView(), then viewDidLoad()) on first use.
    std::shared_ptr<UIView> view();
    // Not from a constructor: the controller must already be owned.
    void setView(std::shared_ptr<UIView> view);
    bool isViewLoaded() const { return m_view != nullptr; }
    std::shared_ptr<UIView> viewIfLoaded() const { return m_view; }

    // By default a plain view the size of the screen.
    virtual void loadView();
    virtual void viewDidLoad() { }
    virtual void viewWillAppear(bool animated);
    virtual void viewDidAppear(bool animated);
    virtual void viewWillDisappear(bool animated);
    virtual void viewDidDisappear(bool animated);
    // Around each layout of the view: before its subviews' constraints are
    // resolved and its layoutSubviews runs, and after.
    virtual void viewWillLayoutSubviews() { }
    virtual void viewDidLayoutSubviews() { }
    // Where subclasses bring their constraints up to date; the base does nothing.
    virtual void updateViewConstraints() { }

    // Drives the appearance calls above (and those of the children); repeated
    // or out-of-order calls are ignored, so each controller sees will/did in pairs.
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();

    std::vector<std::shared_ptr<UIViewController>> childViewControllers() const { return m_children; }
    std::shared_ptr<UIViewController> parentViewController() const { return m_parent.lock(); }
    // Calls willMoveToParentViewController(this) on the child; the caller
    // calls didMoveToParentViewController when the child's view is in place.
    void addChildViewController(const std::shared_ptr<UIViewController>& child);
    // Calls didMoveToParentViewController(null) once removed.
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(const std::shared_ptr<UIViewController>& parent);
    virtual void didMoveToParentViewController(const std::shared_ptr<UIViewController>& parent);

    void presentViewController(const std::shared_ptr<UIViewController>& controller, bool animated, std::function<void()> completion = nullptr);
    // Dismisses what this controller presents or, when it presents nothing,
    // this controller itself. With nothing to dismiss nothing happens.
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = nullptr);
    std::shared_ptr<UIViewController> presentedViewController() const { return m_presented; }
    std::shared_ptr<UIViewController> presentingViewController() const { return m_presenting.lock(); }
    UIModalPresentationStyle modalPresentationStyle() const { return m_modalPresentationStyle; }
    void setModalPresentationStyle(UIModalPresentationStyle style) { m_modalPresentationStyle = style; }
    bool isBeingPresented() const { return m_beingPresented; }
    // For page and form sheets (and the default style, a page sheet): made
    // on first use, before or during the presentation, and the same object
    // from then on; null for the other styles.
    std::shared_ptr<UISheetPresentationController> sheetPresentationController();
    // A controller modal in presentation is not dismissed by the user's swipe.
    bool isModalInPresentation() const { return m_modalInPresentation; }
    void setModalInPresentation(bool modal) { m_modalInPresentation = modal; }
    bool isBeingDismissed() const { return m_beingDismissed; }

    std::shared_ptr<UIResponder> nextResponder() const override;

    // Process-wide hooks, each installed at most once per name (the call says
    // whether this one was), run for every controller for the rest of the process:
    // - present: at the start of presentViewController, before anything else;
    // - dismiss: when a dismissal has finished, after the caller's completion
    //   (also when the caller gave none), with the controller asked to dismiss;
    // - viewDidAppear / viewWillDisappear: right after the controller's own method.
    using PresentHook = std::function<void(UIViewController& presenter, const std::shared_ptr<UIViewController>& presented, bool animated)>;
    using DismissHook = std::function<void(UIViewController& controller, bool animated)>;
    using AppearanceHook = std::function<void(UIViewController& controller, bool animated)>;
    static bool addPresentHook(const std::string& name, PresentHook hook);
    static bool addDismissHook(const std::string& name, DismissHook hook);
    static bool addViewDidAppearHook(const std::string& name, AppearanceHook hook);
    static bool addViewWillDisappearHook(const std::string& name, AppearanceHook hook);

protected:
    UIViewController() = default;

    template <class T>
    static std::shared_ptr<T> adopt(T* controller)
    {
        std::shared_ptr<T> owned(controller);
        static_cast<UIViewController*>(owned.get())->init(); // through the base: overrides may be protected
        return owned;
    }
    // Runs once, right after the controller is owned by a shared_ptr.
    virtual void init() { }

    std::shared_ptr<UIWindow> responderWindow() const override;
    std::shared_ptr<UIViewController> self() { return std::static_pointer_cast<UIViewController>(shared_from_this()); }

private:
    friend class UIWindow;

    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

    bool coversPresenter() const;
    static void afterTransition(bool animated, std::function<void()> block);
    static void warn(const std::string& message);

    std::shared_ptr<UIView> m_view;
    std::vector<std::shared_ptr<UIViewController>> m_children;
    std::weak_ptr<UIViewController> m_parent;
    std::shared_ptr<UIViewController> m_presented;
    std::weak_ptr<UIViewController> m_presenting;
    std::shared_ptr<UISheetPresentationController> m_sheetPresentationController;
    UIModalPresentationStyle m_modalPresentationStyle = UIModalPresentationStyle::PageSheet;
    Appearance m_appearance = Appearance::Disappeared;
    bool m_appearanceAnimated = false;
    bool m_beingPresented = false;
    bool m_beingDismissed = false;
    bool m_modalInPresentation = false;
};
