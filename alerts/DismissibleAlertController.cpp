#include "alerts/DismissibleAlertController.h"

#include "framework/Converters.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"

#include <utility>

bool DismissibleAlertController::dismissWhenPossible(std::function<void()> completion)
{
    if (m_dismissalPending || isBeingDismissed() || !presentingViewController())
        return false;
    if (isBeingPresented()) {
        m_dismissalPending = true;
        m_pendingCompletion = std::move(completion);
        return true;
    }
    presentingViewController()->dismissViewControllerAnimated(true, std::move(completion));
    return true;
}

void DismissibleAlertController::viewDidAppear(bool animated)
{
    UIAlertController::viewDidAppear(animated);
    if (!std::exchange(m_dismissalPending, false))
        return;
    if (auto presenter = presentingViewController())
        presenter->dismissViewControllerAnimated(true, std::exchange(m_pendingCompletion, nullptr));
}

UIAlertActionStyle AlertActionStyles::next(const Value& style)
{
    const auto name = Converters::string(style);
    if (name == "destructive")
        return UIAlertActionStyle::Destructive;
    if (name != "cancel" || m_cancelTaken)
        return UIAlertActionStyle::Default;
    m_cancelTaken = true;
    return UIAlertActionStyle::Cancel;
}

std::shared_ptr<UIWindow> makeAlertWindow()
{
    auto keyWindow = UIApplication::sharedApplication()->keyWindow();
    auto window = UIWindow::create(keyWindow ? keyWindow->bounds() : UIScreen::mainScreen()->bounds());
    window->setRootViewController(UIViewController::create());
    window->setWindowLevel(UIWindowLevelAlert + 1);
    return window;
}
