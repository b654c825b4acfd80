/*
 * Covers the root view with a white splash view, tagged with the storyboard name, and removes it
 * on hide. The splash is held only weakly in per-Environment state, so once it is freed, hide does
 * nothing and splashView returns null.
 */
#include "packages/BootSplash.h"

#include "packages/PackageLog.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Environment.h"
#include "platform/uikit/UIView.h"

namespace {

struct Splash {
    std::weak_ptr<UIView> view;
};

std::weak_ptr<UIView>& splashSlot()
{
    return Environment::current().shared<Splash>().view;
}

} // namespace

void BootSplash::initWithStoryboard(const std::string& storyboardName, const std::shared_ptr<UIView>& rootView)
{
    assertMainThread("BootSplash::initWithStoryboard");
    // A null root view shows nothing and leaves the slot unchanged.
    if (!rootView)
        return;
    auto splash = UIView::create(rootView->bounds());
    splash->setAccessibilityIdentifier(storyboardName);
    splash->setBackgroundColor(UIColor::whiteColor());
    rootView->addSubview(splash);
    // The slot holds only the latest splash. After a second call, the earlier one is no longer
    // reachable through hide.
    splashSlot() = splash;
    PackageLog::shared().record("boot-splash", "showing storyboard \"" + storyboardName + "\" over the root view");
}

void BootSplash::hide()
{
    assertMainThread("BootSplash::hide");
    auto splash = splashSlot().lock();
    if (!splash)
        return;
    splash->removeFromSuperview();
    splashSlot().reset();
    PackageLog::shared().record("boot-splash", "hidden");
}

std::shared_ptr<UIView> BootSplash::splashView()
{
    return splashSlot().lock();
}
