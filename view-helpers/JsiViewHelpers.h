#pragma once

#include "framework/NativeModule.h"

// Puts the global object "__viewHelpers" into the JavaScript runtime, with
// host functions JavaScript calls synchronously: measureView(reactTag),
// measureText(options) and scrollToChild(options).
//
// The module has no state of its own; install() records the bridge it ran
// for, process-wide, and measureView and scrollToChild reach views through
// that bridge's UI manager, so they always serve the latest install. The
// host functions run on the JavaScript thread and do their view work on the
// main queue: measureView waits for it, scrollToChild does not.
class JsiViewHelpers : public NativeModule {
public:
    JsiViewHelpers();

    // Blocking synchronous, on the JavaScript thread. False, and nothing
    // installed, without a current bridge or when called outside that
    // bridge's JavaScript thread.
    bool install();
};
