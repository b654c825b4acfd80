#pragma once

#include "framework/NativeModule.h"

#include <memory>

class JavaScriptRuntime;
class UIImpactFeedbackGenerator;

// Installs the global "simpleJsi" object whose host function "haptic" plays a
// light impact, called synchronously from JavaScript without the module queue.
// The generator is made and played on the JavaScript thread only.
class SimpleJsi : public NativeModule {
public:
    SimpleJsi();

    // Blocking synchronous: runs on the JavaScript thread.
    bool install();
    void haptic();

private:
    // Not owned: the runtime of the bridge current at the last install.
    JavaScriptRuntime* _runtime = nullptr;
    std::unique_ptr<UIImpactFeedbackGenerator> impactFeedbackGenerator;
};
