#pragma once

#include "platform/foundation/Value.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIWindow.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// An alert controller that can be asked to leave at any moment. The platform
// refuses to dismiss a controller that is still being presented (it warns
// and never runs the completion), which would leave the alert and its
// window up for good; here such a dismissal waits for the presentation to
// end instead. Whoever waits for the alert to leave is told once it has
// left the screen, whichever dismissal took it off (this one, a button's,
// or one already under way), so nothing new goes up while it is still
// visible.
class DismissibleAlertController : public UIAlertController {
public:
    // Dismisses the alert, animated, now or when its presentation ends,
    // unless it is already leaving, and runs `afterwards` once it has left
    // the screen. Only the latest caller waits: its `afterwards` replaces
    // one given before. False, with nothing done, when the alert is not on
    // screen.
    bool dismissWhenPossible(std::function<void()> afterwards);

protected:
    using UIAlertController::UIAlertController;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    bool m_dismissalPending = false;
    std::function<void()> m_afterLeaving;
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

// The value under `key` in a request's dictionary; undefined when absent.
const Value& optionEntry(const Value::Dictionary& dictionary, const std::string& key);

// Alerts and action sheets take at most this many buttons and text fields
// from a request; the rest are left out, so that no request holds the main
// thread for more than a few frames.
constexpr size_t kMaximumAlertItems = 100;

// The dictionaries of a list of up to `kMaximumAlertItems` entries, read by
// the framework's converter (which drops the list when an entry is not a
// dictionary); entries past the bound are not read at all.
std::optional<std::vector<Value::Dictionary>> leadingDictionaries(const Value& list);

// A window for one alert, one level above the system's alert windows: the
// size of the application's key window (or of the main screen without one),
// with a plain root controller. Not yet shown.
std::shared_ptr<UIWindow> makeAlertWindow();
