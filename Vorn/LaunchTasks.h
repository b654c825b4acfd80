#pragma once

#include <memory>

class UIViewController;

// What the app runs once JavaScript asks for its launch tasks: switches
// viewability tracking on, with the hooks into the framework's views, and
// makes the given screen's view the root under which trackable views are
// measured. May run again; the hooks go in once. Main thread.
class LaunchTasks {
public:
    static void perform(const std::shared_ptr<UIViewController>& controller);
};
