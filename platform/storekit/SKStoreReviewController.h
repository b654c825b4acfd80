#pragma once

#include "platform/uikit/UIWindow.h"

#include <memory>
#include <string>

// The window StoreKit shows its review prompt in: a small prompt in the
// middle of a dimmed screen, with the app's name (Settings::appName), five
// stars and a button to close it.
class SKStoreReviewPresentationWindow : public UIWindow {
public:
    static std::shared_ptr<SKStoreReviewPresentationWindow> create();
    std::string className() const override { return "SKStoreReviewPresentationWindow"; }

protected:
    using UIWindow::UIWindow;
    void init() override;
};

// The store's review prompt. A request reports nothing back; the device
// decides whether and when the prompt appears (Settings::storeReviewPromptDelay:
// at once for 0, never for infinity). The prompt's window gets its level, then
// becomes visible. StoreKit keeps the window while the prompt is up, since
// the application holds windows weakly; it stays until the user dismisses it.
// A request while a prompt is up or on its way shows no second one. Main thread.
class SKStoreReviewController {
public:
    static void requestReview();

    // The prompt on screen, if any.
    static std::shared_ptr<SKStoreReviewPresentationWindow> promptWindow();
    // The user closes the prompt: its window is hidden and released.
    static void dismissPrompt();
    // How many times the app asked, shown or not.
    static int requestCount();
};
