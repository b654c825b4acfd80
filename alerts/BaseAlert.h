#pragma once

#include "alerts/DismissibleAlertController.h"
#include "framework/NativeModule.h"
#include "framework/ResponseCallback.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// An alert in a window of its own. The controller owns the window; while the
// alert is up, the window's root controller presents it, so window, root and
// alert keep one another alive until the alert is dismissed and released.
class BaseAlertController : public DismissibleAlertController {
public:
    static std::shared_ptr<BaseAlertController> create(std::optional<std::string> title, std::optional<std::string> message, UIAlertControllerStyle style);

    std::string className() const override { return "BaseAlertController"; }

    // Made on first use (see makeAlertWindow); the same window afterwards.
    std::shared_ptr<UIWindow> alertWindow();
    void show(bool animated, std::function<void()> completion);
    // Hides the window, detaches it from its scene and lets it go.
    void hide();

private:
    using DismissibleAlertController::DismissibleAlertController;

    std::shared_ptr<UIWindow> m_alertWindow;
};

// The "BaseAlert" module: alerts and prompts, one at a time. Methods run on
// the main queue; alertWithArgs shows its alert one main-queue turn later.
class BaseAlertManager : public NativeModule {
public:
    BaseAlertManager();

    std::string moduleName() const override { return "BaseAlert"; }
    bool requiresMainQueueSetup() const override { return true; }
    std::shared_ptr<DispatchQueue> methodQueue() override;
    // Dismisses the alert on screen and drops any alert not yet shown.
    void invalidate() override;

    void alertWithArgs(Value::Dictionary args, ResponseCallback callback);
    void dismissTopPresented();

    std::shared_ptr<BaseAlertController> presentedAlert() const { return m_presentedAlert.lock(); }

private:
    void dismissPresentedAlert();
    void showAlert(const Value::Dictionary& args, const ResponseCallback& callback);

    std::weak_ptr<BaseAlertController> m_presentedAlert;
    // Counts invalidations: an alert queued before the latest one is not shown.
    unsigned long m_invalidations = 0;
};
