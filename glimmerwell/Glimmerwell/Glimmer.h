#pragma once

#include <memory>

class UIViewController;

// Switches viewability tracking on. Before the first ignite() no hook exists
// and trackView() does nothing; afterwards, for the rest of the process:
// - a tracked view that moves into a superview or a window attaches its
//   tracker, and one that leaves its superview detaches it;
// - presenting a controller hides the tracked subtree of the key window's
//   topmost screen, and the end of a dismissal shows that of the screen then
//   on top;
// - a controller's view shows its tracked subtree when the controller has
//   appeared and hides it when the controller will disappear.
// Each hook is installed once however often ignite() runs. Main thread.
class Glimmer {
public:
    static void ignite();

    static bool isEnabled();

    // The controller on top of `controller`: what it presents, else the
    // visible controller of a navigation controller or the selected one of a
    // tab bar controller, followed up to the top; else the controller itself.
    static std::shared_ptr<UIViewController> topmostViewController(const std::shared_ptr<UIViewController>& controller);
};
