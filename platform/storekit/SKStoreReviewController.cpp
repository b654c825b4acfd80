/*
 * Shows a drawn review prompt. requestReview counts each call and shows a window holding the
 * prompt, either at once or after a set delay; promptWindow and dismissPrompt read and close it.
 * The window, a scheduled flag and the count live in a PromptState owned by the current
 * Environment, so each environment starts fresh. Every entry point asserts it is on the main
 * thread.
 */
#include "platform/storekit/SKStoreReviewController.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UTF8.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"

#include <cmath>
#include <utility>

namespace {

constexpr double kPromptWidth = 270;
constexpr double kPromptHeight = 264;
constexpr double kIconSide = 60;
// The app's name is a build setting; a long one is cut, not wrapped off the prompt.
constexpr size_t kTitleCharacters = 60;
const UIColor kSystemBlue = UIColor::colorWithRed(0, 0.478, 1, 1);

// A centred label, its text cut to `characters` UTF-8 characters.
std::shared_ptr<UILabel> makeLabel(CGRect frame, const std::string& text, std::shared_ptr<UIFont> font, UIColor color, size_t characters)
{
    size_t end = 0;
    for (size_t shown = 0; end < text.size() && shown < characters; ++shown) {
        const auto decoded = decodeUTF8At(text, end);
        end += decoded ? decoded->length : 1;
    }
    auto label = UILabel::create(frame);
    label->setText(text.substr(0, end));
    label->setFont(std::move(font));
    label->setTextColor(color);
    label->setTextAlignment(NSTextAlignment::Center);
    return label;
}

void addSeparator(UIView& prompt, double y)
{
    // A half-point line across the prompt's full width.
    auto separator = UIView::create(CGRectMake(0, y, prompt.bounds().size.width, 0.5));
    separator->setBackgroundColor(UIColor::colorWithWhite(0.5, 0.5));
    prompt.addSubview(separator);
}

struct PromptState {
    std::shared_ptr<SKStoreReviewPresentationWindow> window;
    bool scheduled = false;
    int requests = 0;
};

// One per environment, made on first use.
PromptState& promptState()
{
    return Environment::current().shared<PromptState>();
}

void showPrompt()
{
    auto& state = promptState();
    // Cleared as the window is made, so a request after dismissal can schedule again.
    state.scheduled = false;
    state.window = SKStoreReviewPresentationWindow::create();
    auto window = state.window;
    // At alert level, above the app's windows.
    window->setWindowLevel(UIWindowLevelAlert);
    window->setHidden(false);
}

} // namespace

std::shared_ptr<SKStoreReviewPresentationWindow> SKStoreReviewPresentationWindow::create()
{
    // The window covers the main screen's bounds.
    return adopt(new SKStoreReviewPresentationWindow(UIScreen::mainScreen()->bounds()));
}

void SKStoreReviewPresentationWindow::init()
{
    UIWindow::init();
    // Dims whatever is behind the prompt.
    setBackgroundColor(UIColor::colorWithWhite(0, 0.2));
    const CGRect bounds = this->bounds();
    // Centred in the window. On a 375-point-wide screen, the prompt starts at (375 − 270) / 2 =
    // 52.5.
    auto prompt = UIView::create(CGRectMake((bounds.size.width - kPromptWidth) / 2, (bounds.size.height - kPromptHeight) / 2, kPromptWidth, kPromptHeight));
    prompt->setBackgroundColor(UIColor::colorWithWhite(0.97, 1));
    prompt->layer()->setCornerRadius(14);
    prompt->setClipsToBounds(true);

    auto icon = UIView::create(CGRectMake((kPromptWidth - kIconSide) / 2, 16, kIconSide, kIconSide));
    icon->setBackgroundColor(kSystemBlue);
    icon->layer()->setCornerRadius(13);
    prompt->addSubview(icon);
    const double inner = kPromptWidth - 32;
    prompt->addSubview(makeLabel(CGRectMake(16, 84, inner, 44), "Enjoying " + Settings::shared().appName + "?",
        UIFont::systemFontOfSize(17, UIFontWeightSemibold), UIColor::blackColor(), kTitleCharacters));
    prompt->addSubview(makeLabel(CGRectMake(16, 130, inner, 36), "Tap a star to rate it on the App Store.", UIFont::systemFontOfSize(13),
        UIColor::blackColor(), kTitleCharacters));
    addSeparator(*prompt, 172);
    prompt->addSubview(makeLabel(CGRectMake(16, 180, inner, 32), "☆ ☆ ☆ ☆ ☆", UIFont::systemFontOfSize(26), kSystemBlue, kTitleCharacters));
    addSeparator(*prompt, 220);
    prompt->addSubview(makeLabel(CGRectMake(16, 231, inner, 22), "Not Now", UIFont::systemFontOfSize(17), kSystemBlue, kTitleCharacters));
    addSubview(prompt);
}

void SKStoreReviewController::requestReview()
{
    assertMainThread("SKStoreReviewController::requestReview");
    auto& state = promptState();
    ++state.requests;
    const double delay = Settings::shared().storeReviewPromptDelay;
    // Counted even when nothing is shown. An open or pending prompt, or a non-finite delay, stops
    // here, so at most one prompt is up or waiting.
    if (state.window || state.scheduled || !std::isfinite(delay))
        return;
    // A zero or negative delay shows the prompt at once.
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
    // Takes the window out of the state before hiding it, so promptWindow returns null from then
    // on.
    if (auto window = std::exchange(promptState().window, nullptr))
        window->setHidden(true);
}

int SKStoreReviewController::requestCount()
{
    assertMainThread("SKStoreReviewController::requestCount");
    return promptState().requests;
}
