/*
 * Runs a view controller's life: it loads its view lazily, moves through appearance states that
 * pass on to its children, keeps parent and child links, and presents or dismisses other
 * controllers modally in a window. Presentation and dismissal always act on the outermost ancestor
 * of the controller called. They set their links and begin appearance transitions at once, then
 * finish on a later turn of the main queue: after kTransitionDuration when animated, on the next
 * turn otherwise. Hooks for present, dismiss, did-appear and will-disappear are named lists taken
 * from the current Environment and run for every controller.
 */
#include "platform/uikit/UIViewController.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Fatal.h"
#include "platform/uikit/HookList.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UISheetPresentationController.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>
#include <sstream>

namespace {

// One hook list per event; every accessor below fetches this struct from the current Environment
// rather than keeping a static of its own.
struct ControllerHooks {
    HookList<UIViewController::PresentHook> present;
    HookList<UIViewController::DismissHook> dismiss;
    HookList<UIViewController::AppearanceHook> viewDidAppear;
    HookList<UIViewController::AppearanceHook> viewWillDisappear;
};

HookList<UIViewController::PresentHook>& presentHooks()
{
    return Environment::current().shared<ControllerHooks>().present;
}

HookList<UIViewController::DismissHook>& dismissHooks()
{
    return Environment::current().shared<ControllerHooks>().dismiss;
}

HookList<UIViewController::AppearanceHook>& viewDidAppearHooks()
{
    return Environment::current().shared<ControllerHooks>().viewDidAppear;
}

HookList<UIViewController::AppearanceHook>& viewWillDisappearHooks()
{
    return Environment::current().shared<ControllerHooks>().viewWillDisappear;
}

// Climbs parent links to the top. The controller must not be null, since it is dereferenced before
// the first test.
std::shared_ptr<UIViewController> outermost(std::shared_ptr<UIViewController> controller)
{
    while (auto parent = controller->parentViewController())
        controller = parent;
    return controller;
}

// The presented controller and those it presents in turn, bottom first.
std::vector<std::shared_ptr<UIViewController>> presentedStack(std::shared_ptr<UIViewController> controller)
{
    // For example, if A presents B and B presents C, then starting from B gives [B, C]; starting
    // from null gives an empty stack.
    std::vector<std::shared_ptr<UIViewController>> stack;
    for (; controller; controller = controller->presentedViewController())
        stack.push_back(controller);
    return stack;
}

} // namespace

std::shared_ptr<UIViewController> UIViewController::create()
{
    assertMainThread("UIViewController::create");
    return adopt(new UIViewController);
}

// The view holds only a weak link back to this controller; clearing it stops the view from naming
// it as next responder.
UIViewController::~UIViewController()
{
    if (m_view)
        m_view->m_viewController.reset();
}

std::string UIViewController::description() const
{
    std::ostringstream out;
    out << '<' << className() << ": " << static_cast<const void*>(this) << '>';
    return out.str();
}

// The first call runs loadView(), which must set a view through setView(), then viewDidLoad().
// Later calls find m_view set and return it. After setView(nullptr) the next call loads the view
// again.
std::shared_ptr<UIView> UIViewController::view()
{
    assertMainThread("UIViewController::view");
    if (!m_view) {
        loadView();
        if (!m_view)
            fatal(className() + "::loadView did not set a view");
        viewDidLoad();
    }
    return m_view;
}

// Unlinks the old view before linking the new one, so at most one view points back at this
// controller.
void UIViewController::setView(std::shared_ptr<UIView> view)
{
    assertMainThread("UIViewController::setView");
    if (m_view)
        m_view->m_viewController.reset();
    m_view = std::move(view);
    if (m_view)
        m_view->m_viewController = self();
}

// The default view fills the main screen's bounds.
void UIViewController::loadView()
{
    setView(UIView::create(UIScreen::mainScreen()->bounds()));
}

void UIViewController::viewWillAppear(bool)
{
}

void UIViewController::viewDidAppear(bool)
{
}

void UIViewController::viewWillDisappear(bool)
{
}

void UIViewController::viewDidDisappear(bool)
{
}

// A repeated request in the same direction, whether still in progress or already done, returns
// before touching children. The local self keeps this controller alive while overrides and hooks
// run. Children begin only after this controller's own callbacks.
void UIViewController::beginAppearanceTransition(bool isAppearing, bool animated)
{
    assertMainThread("UIViewController::beginAppearanceTransition");
    auto self = this->self();
    if (isAppearing) {
        if (m_appearance == Appearance::Appearing || m_appearance == Appearance::Appeared)
            return;
        view(); // a controller never appears before its view has loaded
        m_appearance = Appearance::Appearing;
        m_appearanceAnimated = animated;
        viewWillAppear(animated);
    } else {
        if (m_appearance == Appearance::Disappearing || m_appearance == Appearance::Disappeared)
            return;
        m_appearance = Appearance::Disappearing;
        m_appearanceAnimated = animated;
        viewWillDisappear(animated);
        // Will-disappear hooks run here. Did-appear hooks run in endAppearanceTransition().
        viewWillDisappearHooks().run(*this, animated);
    }
    for (const auto& child : childViewControllers())
        child->beginAppearanceTransition(isAppearing, animated);
}

// Finishes whichever transition began, with the animated flag saved at its start. With none in
// progress it returns early, so the children are not told either.
void UIViewController::endAppearanceTransition()
{
    assertMainThread("UIViewController::endAppearanceTransition");
    auto self = this->self();
    const bool animated = m_appearanceAnimated;
    if (m_appearance == Appearance::Appearing) {
        m_appearance = Appearance::Appeared;
        viewDidAppear(animated);
        viewDidAppearHooks().run(*this, animated);
    } else if (m_appearance == Appearance::Disappearing) {
        m_appearance = Appearance::Disappeared;
        viewDidDisappear(animated);
    } else {
        return;
    }
    for (const auto& child : childViewControllers())
        child->endAppearanceTransition();
}

// Ignores a null child, this controller, or a child already here. A child with another parent
// leaves it first, and that parent's didMoveToParentViewController(nullptr) runs before this one's
// willMove.
void UIViewController::addChildViewController(const std::shared_ptr<UIViewController>& child)
{
    assertMainThread("UIViewController::addChildViewController");
    if (!child || child.get() == this || child->parentViewController().get() == this)
        return;
    child->removeFromParentViewController();
    child->willMoveToParentViewController(self());
    m_children.push_back(child);
    child->m_parent = self();
}

void UIViewController::removeFromParentViewController()
{
    assertMainThread("UIViewController::removeFromParentViewController");
    auto parent = m_parent.lock();
    if (!parent)
        return;
    // The link is cleared before didMoveToParentViewController(nullptr), so the override sees no
    // parent.
    auto self = this->self(); // the parent may hold the last reference
    std::erase(parent->m_children, self);
    m_parent.reset();
    didMoveToParentViewController(nullptr);
}

void UIViewController::willMoveToParentViewController(const std::shared_ptr<UIViewController>&)
{
}

void UIViewController::didMoveToParentViewController(const std::shared_ptr<UIViewController>&)
{
}

// Only the sheet styles get a sheet controller, created on first request and then reused. The
// full-screen styles return null, which makes presentation size the view to the window instead.
std::shared_ptr<UISheetPresentationController> UIViewController::sheetPresentationController()
{
    assertMainThread("UIViewController::sheetPresentationController");
    switch (m_modalPresentationStyle) {
    case UIModalPresentationStyle::PageSheet:
    case UIModalPresentationStyle::FormSheet:
    case UIModalPresentationStyle::Automatic:
        break;
    case UIModalPresentationStyle::FullScreen:
    case UIModalPresentationStyle::OverFullScreen:
    case UIModalPresentationStyle::OverCurrentContext:
        return nullptr;
    }
    if (!m_sheetPresentationController)
        m_sheetPresentationController = UISheetPresentationController::create(self());
    return m_sheetPresentationController;
}

// Only FullScreen hides the presenter: it then gets a disappear transition and its view leaves the
// window. The Over… styles leave it showing.
bool UIViewController::coversPresenter() const
{
    return m_modalPresentationStyle == UIModalPresentationStyle::FullScreen;
}

void UIViewController::warn(const std::string& message)
{
    Console::writeErrorLine("Warning: " + message);
}

// Never runs the block synchronously, even when the transition is not animated.
void UIViewController::afterTransition(bool animated, std::function<void()> block)
{
    if (animated)
        DispatchQueue::main()->after(kTransitionDuration, std::move(block));
    else
        DispatchQueue::main()->async(std::move(block));
}

void UIViewController::presentViewController(const std::shared_ptr<UIViewController>& controller, bool animated, std::function<void()> completion)
{
    assertMainThread("UIViewController::presentViewController");
    auto self = this->self();
    // Hooks run before any check, so they also see null or rejected controllers.
    presentHooks().run(*this, controller, animated);
    if (!controller)
        return;
    // A child that presents makes its outermost ancestor the presenter; that ancestor holds
    // m_presented.
    auto presenter = outermost(self);
    if (auto current = presenter->m_presented) {
        warn("Attempt to present " + controller->description() + " on " + presenter->description()
            + " which is already presenting " + current->description());
        return;
    }
    if (controller == presenter || controller->presentingViewController() || controller->parentViewController()) {
        warn("Application tried to present modally " + controller->description()
            + ", which is already presented, presenting itself or a child controller");
        return;
    }
    auto window = presenter->m_view ? presenter->m_view->window() : nullptr;
    if (!window) {
        warn("Attempt to present " + controller->description() + " on " + presenter->description()
            + " whose view is not in the window hierarchy");
        return;
    }

    // The links and m_beingPresented are set before any callback runs, so a dismissal attempted
    // during the transition is refused with a warning.
    presenter->m_presented = controller;
    controller->m_presenting = presenter;
    controller->m_beingPresented = true;
    controller->beginAppearanceTransition(true, animated);
    if (controller->coversPresenter())
        presenter->beginAppearanceTransition(false, animated);
    auto view = controller->view();
    // A sheet style hands the window to the sheet; any other style makes the view fill the window.
    // Either way the view is added in front of the window's other subviews.
    if (auto sheet = controller->sheetPresentationController())
        sheet->presentationWillBegin(window);
    else
        view->setFrame(window->bounds());
    window->addSubview(view);
    // Weak captures: if either controller is released before the transition ends, no appearance
    // callbacks and no completion run.
    afterTransition(animated, [weakPresenter = std::weak_ptr<UIViewController>(presenter),
                                  weakPresented = std::weak_ptr<UIViewController>(controller), completion = std::move(completion)] {
        auto presenter = weakPresenter.lock();
        auto presented = weakPresented.lock();
        if (!presenter || !presented)
            return;
        presented->m_beingPresented = false;
        if (presented->coversPresenter()) {
            // The presenter's view leaves the window only once the presentation ends. Dismissal
            // puts it back.
            if (presenter->m_view)
                presenter->m_view->removeFromSuperview();
            presenter->endAppearanceTransition();
        }
        presented->endAppearanceTransition();
        if (completion)
            completion();
    });
}

void UIViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion)
{
    assertMainThread("UIViewController::dismissViewControllerAnimated");
    auto self = this->self();
    // If the outermost controller is presenting, it dismisses what it presents; otherwise it
    // dismisses itself from its presenter. With neither there is nothing to dismiss, and the
    // completion does not run.
    auto receiver = outermost(self);
    auto presenter = receiver->m_presented ? receiver : receiver->presentingViewController();
    if (!presenter)
        return;
    const auto stack = presentedStack(presenter->m_presented);
    // The controller the presenter shows directly. Everything it presents in turn is dismissed
    // with it.
    const auto& presented = stack.front();
    for (const auto& controller : stack) {
        // A single controller still in transition anywhere in the stack blocks the whole
        // dismissal.
        if (controller->m_beingPresented || controller->m_beingDismissed) {
            warn("Attempt to dismiss from view controller " + presenter->description()
                + " while a presentation or dismiss is in progress");
            return;
        }
    }

    // Topmost first: for a stack [B, C], C begins disappearing, then B.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        (*it)->m_beingDismissed = true;
        (*it)->beginAppearanceTransition(false, animated);
    }
    // Only the bottom controller's style decides whether the presenter reappears.
    if (presented->coversPresenter()) {
        presenter->beginAppearanceTransition(true, animated);
        // Back under the presented view, where it was before the presentation.
        auto presentedView = presented->m_view;
        auto window = presentedView ? presentedView->window() : nullptr;
        auto presenterView = presenter->view();
        // The view goes back only if it is out of the window, and it goes below the presented view
        // so it stays covered until that view is removed.
        if (window && !presenterView->superview()) {
            presenterView->setFrame(window->bounds());
            window->insertSubviewBelow(presenterView, presentedView);
        }
    }
    afterTransition(animated, [weakCaller = std::weak_ptr<UIViewController>(self), weakPresenter = std::weak_ptr<UIViewController>(presenter),
                                  weakPresented = std::weak_ptr<UIViewController>(presented), animated, completion = std::move(completion)] {
        auto presenter = weakPresenter.lock();
        auto presented = weakPresented.lock();
        if (!presenter || !presented)
            return;
        // Rebuilt from the presented controller's links, which are still intact; for [B, C], C is
        // torn down before B.
        const auto stack = presentedStack(presented);
        // The presenter's link is cleared first, so it no longer counts as presenting while the
        // callbacks below run.
        presenter->m_presented.reset();
        for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
            auto& controller = *it;
            if (controller->m_view)
                controller->m_view->removeFromSuperview();
            if (controller->m_sheetPresentationController)
                controller->m_sheetPresentationController->dismissalDidEnd();
            controller->m_beingDismissed = false;
            controller->m_presenting.reset();
            controller->m_presented.reset();
        }
        // Appearance ends only after every link is cleared, topmost first, and the presenter's own
        // transition ends last.
        for (auto it = stack.rbegin(); it != stack.rend(); ++it)
            (*it)->endAppearanceTransition();
        if (presented->coversPresenter())
            presenter->endAppearanceTransition();
        if (completion)
            completion();
        auto caller = weakCaller.lock();
        // The hook gets the controller dismiss was called on, or the presenter if that controller
        // has been released.
        dismissHooks().run(caller ? *caller : *presenter, animated);
    });
}

std::shared_ptr<UIResponder> UIViewController::nextResponder() const
{
    assertMainThread("UIViewController::nextResponder");
    // Beyond the controller, responder events go to its view's superview. Without a view the chain
    // ends here.
    return m_view ? m_view->superview() : nullptr;
}

std::shared_ptr<UIWindow> UIViewController::responderWindow() const
{
    return m_view ? m_view->window() : nullptr;
}

// Each add returns what the hook list reports for that name.
bool UIViewController::addPresentHook(const std::string& name, PresentHook hook)
{
    return presentHooks().add(name, std::move(hook));
}

bool UIViewController::addDismissHook(const std::string& name, DismissHook hook)
{
    return dismissHooks().add(name, std::move(hook));
}

bool UIViewController::addViewDidAppearHook(const std::string& name, AppearanceHook hook)
{
    return viewDidAppearHooks().add(name, std::move(hook));
}

bool UIViewController::addViewWillDisappearHook(const std::string& name, AppearanceHook hook)
{
    return viewWillDisappearHooks().add(name, std::move(hook));
}
