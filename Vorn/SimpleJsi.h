#pragma once

#include "framework/NativeModule.h"

#include <memory>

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
    std::unique_ptr<UIImpactFeedbackGenerator> impactFeedbackGenerator;
};
