#pragma once

#include "alerts/DismissibleAlertController.h"
#include "framework/NativeModule.h"
#include "framework/ResponseCallback.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// An action sheet whose dismissal hook runs when it is released, once it has
// left the screen.
class AppAlertController : public DismissibleAlertController {
public:
    static std::shared_ptr<AppAlertController> create(std::optional<std::string> title, std::optional<std::string> message);
    ~AppAlertController() override;

    std::string className() const override { return "AppAlertController"; }
    void setOnDismiss(std::function<void()> onDismiss) { m_onDismiss = std::move(onDismiss); }

private:
    using DismissibleAlertController::DismissibleAlertController;

    std::function<void()> m_onDismiss;
};

// One action-sheet request. It keeps itself alive (strongSelf) from
// openActionSheet until its sheet's dismissal hook, or until it gives up:
// with no buttons, or when a newer request replaces it while it still waits
// for the previous sheet to leave. It shows the sheet from a private window
// one level above the system's alert windows. Main thread.
//
// At most one sheet is up: a new request dismisses the sheet shown last and
// builds its own when that dismissal ends. It waits only for a dismissal it
// started; a sheet already leaving is not waited for.
class BottomSheetAlertPresenter : public std::enable_shared_from_this<BottomSheetAlertPresenter> {
public:
    static std::shared_ptr<BottomSheetAlertPresenter> create();
    ~BottomSheetAlertPresenter();

    void openActionSheet(const Value::Dictionary& options, const ResponseCallback& completion);
    void prepareWindow();
    void buildAndPresent(const Value::Dictionary& options, const ResponseCallback& completion, bool dark);

    const std::shared_ptr<UIWindow>& alertWindow() const { return m_alertWindow; }
    // The sheet shown last, while it lives; process-wide.
    static std::shared_ptr<AppAlertController> lastShownSheet();

private:
    BottomSheetAlertPresenter() = default;
    // Lets go of the window, then of itself, as the dismissal hook does.
    void release();

    std::shared_ptr<BottomSheetAlertPresenter> m_strongSelf;
    std::shared_ptr<UIWindow> m_alertWindow;
};

// The "BottomSheetAlert" module. It names no method queue; each show moves
// to the main queue and starts a presenter there.
class BottomSheetAlert : public NativeModule {
public:
    BottomSheetAlert();

    std::string moduleName() const override { return "BottomSheetAlert"; }
    bool requiresMainQueueSetup() const override { return true; }

    void show(Value::Dictionary options, ResponseCallback callback);
};
