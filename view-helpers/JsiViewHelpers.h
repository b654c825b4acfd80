#pragma once

#include "framework/NativeModule.h"

// Puts the global object "__viewHelpers" into the JavaScript runtime, with
// host functions JavaScript calls synchronously: measureView(reactTag),
// measureText(options) and scrollToChild(options).
//
// install() records the module's bridge, and measureView and scrollToChild
// reach views through that bridge's UI manager. The
// host functions run on the JavaScript thread and do their view work on the
// main queue: measureView waits for it, scrollToChild does not.
class JsiViewHelpers : public NativeModule {
public:
    JsiViewHelpers();

    // Blocking synchronous, on the JavaScript thread. False, and nothing
    // installed, without a bridge or when called outside the module's
    // bridge's JavaScript thread.
    bool install();

    class InstalledBridge;

private:
    std::shared_ptr<InstalledBridge> m_installed;
};
