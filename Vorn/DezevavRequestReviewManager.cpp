#include "Vorn/DezevavRequestReviewManager.h"

#include "framework/ModuleRegistry.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/WeakBind.h"
#include "platform/storekit/SKStoreReviewController.h"
#include "platform/uikit/UIWindow.h"

#include <utility>

VORN_EXPORT_MODULE(DezevavRequestReviewManager);

namespace {

// Every window's level setter, once per process: the system setter, then the
// notification for the store's review window.
void installDismissNotification()
{
    UIWindow::replaceWindowLevelSetter("DismissNotification", [](UIWindow& window, double level, const UIWindow::WindowLevelSetter& setWindowLevel) {
        setWindowLevel(window, level);
        if (window.description().find("SKStore") != std::string::npos)
            NSNotificationCenter::defaultCenter().post(UIWindowDidBecomeVisibleNotification, &window);
    });
}

} // namespace

DezevavRequestReviewManager::DezevavRequestReviewManager()
{
    exportMethod("requestReview:", &DezevavRequestReviewManager::requestReview);
}

std::shared_ptr<DispatchQueue> DezevavRequestReviewManager::methodQueue()
{
    return DispatchQueue::main();
}

void DezevavRequestReviewManager::observeWindows()
{
    if (std::exchange(m_observing, true))
        return;
    installDismissNotification();
    auto self = std::static_pointer_cast<DezevavRequestReviewManager>(shared_from_this());
    NSNotificationCenter::defaultCenter().addObserver(self, UIWindowDidBecomeVisibleNotification, nullptr,
        weakBind(self, &DezevavRequestReviewManager::windowDidBecomeVisibleNotification));
}

void DezevavRequestReviewManager::requestReview(ResponseCallback callback)
{
    assertMainThread("DezevavRequestReviewManager::requestReview");
    observeWindows();
    // Asked first, so that a window showing during the request answers only an older callback.
    SKStoreReviewController::requestReview();
    m_callback = std::move(callback);
    // Holds the module strongly, as the system's timer block does; it answers whatever pends when it fires.
    auto self = std::static_pointer_cast<DezevavRequestReviewManager>(shared_from_this());
    DispatchQueue::main()->after(Duration(kAnswerDelayNanoseconds), [self] { self->answer(false); });
}

void DezevavRequestReviewManager::windowDidBecomeVisibleNotification(const NSNotification&)
{
    answer(true);
}

void DezevavRequestReviewManager::answer(bool appeared)
{
    if (auto callback = std::exchange(m_callback, ResponseCallback {}))
        callback({ Value(appeared) });
}
