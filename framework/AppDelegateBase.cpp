/*
 * Launches the app: it builds a bridge, shows a root view in a new key window, then loads a script
 * bundle and runs the named module once loading reports success. The bundle location comes from
 * bundleURL, and subclasses can restyle the root view through customizeRootView. URL opens are
 * passed to LinkingManager.
 */
#include "framework/AppDelegateBase.h"

#include "framework/Bridge.h"
#include "framework/LinkingManager.h"
#include "framework/RootView.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/WeakBind.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

bool AppDelegateBase::didFinishLaunchingWithOptions(UIApplication&, const Value&)
{
    assertMainThread("AppDelegateBase::didFinishLaunchingWithOptions");
    m_bridge = Bridge::create();
    // When a script asks to exit, the whole process terminates with the script's status.
    m_bridge->setExitHandler([](int status) { UIApplication::terminate(status); });
    m_bridge->setUp();

    m_rootView = RootView::create(m_bridge, m_moduleName, m_initialProps);
    customizeRootView(m_rootView);
    auto window = UIWindow::create(UIScreen::mainScreen()->bounds());
    auto controller = UIViewController::create();
    controller->setView(m_rootView);
    window->setRootViewController(controller);
    setWindow(window);
    window->makeKeyAndVisible();

    auto url = bundleURL();
    // Without a URL, the window still shows the empty root view and launch still reports success.
    if (!url) {
        Console::writeErrorLine("No bundle URL: nothing to run");
        return true;
    }
    // The module name and props are captured by value, so the callback runs with the values from
    // launch time. Any state other than Loaded is ignored.
    m_bridge->loadBundle(url->absoluteString(), weakBind(m_bridge, [appKey = m_moduleName, props = m_initialProps](Bridge& bridge, const BundleState& state) {
        if (state.status == BundleStatus::Loaded)
            bridge.runApplication(appKey, props);
    }));
    return true;
}

bool AppDelegateBase::openURL(UIApplication& application, const std::shared_ptr<NSURL>& url, const Value& options)
{
    return LinkingManager::openURL(application, url, options);
}

void AppDelegateBase::customizeRootView(const std::shared_ptr<RootView>& rootView)
{
    // By default the only change is a white background.
    rootView->setBackgroundColor(UIColor::whiteColor());
}
