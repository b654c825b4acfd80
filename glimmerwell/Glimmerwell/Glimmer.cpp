/*
 * Installs UIView and UIViewController hooks that turn view moves and screen changes into tracker
 * calls, then sets an enabled flag that trackView consults. The flag lives in the current
 * Environment's shared Ignition, so each environment starts disabled on its own. View hooks attach
 * or detach the moved view's own tracker. Controller hooks hide or show whole tracked subtrees:
 * for presentations they find the screen through topmostViewController, and for appearance they
 * use the controller's own view.
 */
#include "glimmerwell/Glimmerwell/Glimmer.h"

#include "glimmerwell/Glimmerwell/ViewTracker.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Environment.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

namespace {

const char* const kHookName = "Glimmerwell";

struct Ignition {
    bool isEnabled = false;
};

// Main thread.
bool& isEnabledFlag()
{
    return Environment::current().shared<Ignition>().isEnabled;
}

void withTrackerOf(const std::shared_ptr<UIView>& view, void (ViewTracker::*operation)())
{
    // Null or untracked views are skipped, so the hooks act only on views that have a tracker.
    if (!view)
        return;
    if (auto tracker = viewTracker(*view))
        (tracker.get()->*operation)();
}

void withTopmostScreenTracker(void (ViewTracker::*operation)())
{
    auto window = UIApplication::sharedApplication()->keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    if (!root)
        return;
    // viewIfLoaded does not load a view, so a screen whose view was never loaded is left alone.
    withTrackerOf(Glimmer::topmostViewController(root)->viewIfLoaded(), operation);
}

void installViewHooks()
{
    UIView::addDidMoveToSuperviewHook(kHookName, [](UIView& view) {
        auto tracker = viewTracker(view);
        if (!tracker)
            return;
        // A non-null superview means the view was just added. attach does nothing for a tracker
        // that already has a parent.
        if (view.superview())
            tracker->addNode();
        else
            tracker->removeNode();
    });
    // Leaving a window detaches nothing here; only removal from a superview does.
    UIView::addDidMoveToWindowHook(kHookName, [](UIView& view) {
        if (view.window())
            withTrackerOf(std::static_pointer_cast<UIView>(view.shared_from_this()), &ViewTracker::addNode);
    });
}

void installControllerHooks()
{
    UIViewController::addPresentHook(kHookName, [](UIViewController&, const std::shared_ptr<UIViewController>&, bool) {
        withTopmostScreenTracker(&ViewTracker::hideTree);
    });
    UIViewController::addDismissHook(kHookName, [](UIViewController&, bool) { withTopmostScreenTracker(&ViewTracker::showTree); });
    UIViewController::addViewDidAppearHook(kHookName, [](UIViewController& controller, bool) {
        withTrackerOf(controller.viewIfLoaded(), &ViewTracker::showTree);
    });
    UIViewController::addViewWillDisappearHook(kHookName, [](UIViewController& controller, bool) {
        withTrackerOf(controller.viewIfLoaded(), &ViewTracker::hideTree);
    });
}

} // namespace

void Glimmer::ignite()
{
    assertMainThread("Glimmer::ignite");
    installViewHooks();
    installControllerHooks();
    // Set after the hooks, so trackView creates trackers only once they are in place.
    isEnabledFlag() = true;
}

bool Glimmer::isEnabled()
{
    assertMainThread("Glimmer::isEnabled");
    return isEnabledFlag();
}

std::shared_ptr<UIViewController> Glimmer::topmostViewController(const std::shared_ptr<UIViewController>& controller)
{
    assertMainThread("Glimmer::topmostViewController");
    // A presented controller wins over a navigation or tab child: a tab bar whose selected
    // navigation controller shows X, which presents Y, yields Y.
    if (auto presented = controller->presentedViewController())
        return topmostViewController(presented);
    if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(controller)) {
        auto visible = navigation->visibleViewController();
        return visible ? topmostViewController(visible) : controller;
    }
    if (auto tabs = std::dynamic_pointer_cast<UITabBarController>(controller)) {
        auto selected = tabs->selectedViewController();
        return selected ? topmostViewController(selected) : controller;
    }
    return controller;
}
