#pragma once

#include "framework/NativeModule.h"
#include "framework/ResponseCallback.h"

#include <cstdint>
#include <memory>
#include <string>

struct NSNotification;

// The "DezevavRequestReview" module: asks for the store's review prompt and
// answers whether a window appeared. StoreKit reports nothing, so the module
// watches for UIWindowDidBecomeVisibleNotification: posted by the window-level
// hook for the store's window and by the windows themselves whenever any
// window shows. The first such notification answers the pending callback
// [true]; a timer 10 ms after each request answers whatever is still pending
// [false]. One callback pends at a time; a newer request drops the older one
// unanswered. Everything runs on the main queue.
//
// The hook and the observer are set up on the first request, on the main
// thread, before the prompt is asked for: until then no callback can pend.
// The hook posts on the current environment's default centre and holds no
// module; the observer holds the module weakly, for the module's life.
class DezevavRequestReviewManager : public NativeModule {
public:
    static constexpr int64_t kAnswerDelayNanoseconds = 10'000'000;

    DezevavRequestReviewManager();

    std::string moduleName() const override { return "DezevavRequestReview"; }
    std::shared_ptr<DispatchQueue> methodQueue() override;

    void requestReview(ResponseCallback callback);

private:
    void observeWindows();
    void windowDidBecomeVisibleNotification(const NSNotification& notification);
    void answer(bool appeared);

    ResponseCallback m_callback;
    bool m_observing = false;
};
