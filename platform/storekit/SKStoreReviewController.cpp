#include "platform/storekit/SKStoreReviewController.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/UIScreen.h"

#include <cmath>
#include <utility>

namespace {

struct PromptState {
    std::shared_ptr<SKStoreReviewPresentationWindow> window;
    bool scheduled = false;
    int requests = 0;
};

PromptState& promptState()
{
    return Environment::current().shared<PromptState>();
}

void showPrompt()
{
    auto& state = promptState();
    state.scheduled = false;
    state.window = SKStoreReviewPresentationWindow::create();
    auto window = state.window;
    window->setWindowLevel(UIWindowLevelAlert);
    window->setHidden(false);
}

} // namespace

std::shared_ptr<SKStoreReviewPresentationWindow> SKStoreReviewPresentationWindow::create()
{
    return adopt(new SKStoreReviewPresentationWindow(UIScreen::mainScreen()->bounds()));
}

void SKStoreReviewController::requestReview()
{
    assertMainThread("SKStoreReviewController::requestReview");
    auto& state = promptState();
    ++state.requests;
    const double delay = Settings::shared().storeReviewPromptDelay;
    if (state.window || state.scheduled || !std::isfinite(delay))
        return;
    if (delay <= 0) {
        showPrompt();
        return;
    }
    state.scheduled = true;
    // Holds nothing: the state belongs to the environment, whose end drops the block.
    DispatchQueue::main()->after(delay, showPrompt);
}

std::shared_ptr<SKStoreReviewPresentationWindow> SKStoreReviewController::promptWindow()
{
    assertMainThread("SKStoreReviewController::promptWindow");
    return promptState().window;
}

void SKStoreReviewController::dismissPrompt()
{
    assertMainThread("SKStoreReviewController::dismissPrompt");
    if (auto window = std::exchange(promptState().window, nullptr))
        window->setHidden(true);
}

int SKStoreReviewController::requestCount()
{
    assertMainThread("SKStoreReviewController::requestCount");
    return promptState().requests;
}
