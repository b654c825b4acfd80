#include "packages/BootSplash.h"

#include "packages/PackageLog.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/TestEnvironment.h"
#include "platform/uikit/UIView.h"

namespace {

std::weak_ptr<UIView>& splashSlot()
{
    static auto* slot = [] {
        auto* made = new std::weak_ptr<UIView>;
        TestEnvironment::addResetHook([made] { made->reset(); });
        return made;
    }();
    return *slot;
}

} // namespace

void BootSplash::initWithStoryboard(const std::string& storyboardName, const std::shared_ptr<UIView>& rootView)
{
    assertMainThread("BootSplash::initWithStoryboard");
    if (!rootView)
        return;
    auto splash = UIView::create(rootView->bounds());
    splash->setAccessibilityIdentifier(storyboardName);
    splash->setBackgroundColor(UIColor::whiteColor());
    rootView->addSubview(splash);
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
