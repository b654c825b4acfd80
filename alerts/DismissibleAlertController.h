#pragma once

#include "platform/foundation/Value.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIWindow.h"

#include <functional>
#include <memory>

// An alert controller that can be asked to leave at any moment. The platform
// refuses to dismiss a controller that is still being presented (it warns
// and never runs the completion), which would leave the alert and its
// window up for good; here such a dismissal waits for the presentation to
// end instead.
class DismissibleAlertController : public UIAlertController {
public:
    // Dismisses the alert, animated, now or when its presentation ends, and
    // then runs the completion. False, with nothing done, when the alert is
    // not on screen or is already leaving.
    bool dismissWhenPossible(std::function<void()> completion);

protected:
    using UIAlertController::UIAlertController;
    void viewDidAppear(bool animated) override;

private:
    bool m_dismissalPending = false;
    std::function<void()> m_pendingCompletion;
};

// Maps the "style" of each button in turn: "cancel" the cancel style,
// "destructive" the destructive style, anything else the default one. The
// platform ends the program on a second cancel-style action, so every
// "cancel" after the first gets the default style.
class AlertActionStyles {
public:
    UIAlertActionStyle next(const Value& style);

private:
    bool m_cancelTaken = false;
};

// A window for one alert, one level above the system's alert windows: the
// size of the application's key window (or of the main screen without one),
// with a plain root controller. Not yet shown.
std::shared_ptr<UIWindow> makeAlertWindow();
