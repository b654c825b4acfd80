#include "Vorn/LaunchTasks.h"

#include "glimmerwell/Glimmerhost/Glimmerhost.h"
#include "glimmerwell/Glimmerwell/ViewTracker.h"
#include "platform/foundation/Dispatch.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"

void LaunchTasks::perform(const std::shared_ptr<UIViewController>& controller)
{
    assertMainThread("LaunchTasks::perform");
    Glimmerhost::ignite();
    auto view = controller ? controller->viewIfLoaded() : nullptr;
    if (!view)
        return;
    trackView(view, nullptr, {});
    // The screen is on show already and its tracker has no parent to measure
    // it: without this its whole subtree would read 0 % until the screen's
    // layer changes or a presentation over it ends.
    if (view->window())
        viewTracker(*view)->showTree();
}
