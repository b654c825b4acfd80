/*
 * Implements the alert that can be dismissed at any point of its life, plus helpers that alerts
 * and action sheets share for reading requests and making their window. Dismissal state lives in
 * two fields: a pending flag that dismissWhenPossible sets during presentation and viewDidAppear
 * consumes, and the waiting callback that viewDidDisappear takes out and runs once the alert has
 * left.
 */
#include "alerts/DismissibleAlertController.h"

#include "framework/Converters.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"

#include <utility>

bool DismissibleAlertController::dismissWhenPossible(std::function<void()> afterwards)
{
    auto presenter = presentingViewController();
    if (!presenter)
        return false;
    m_afterLeaving = std::move(afterwards);
    // The callback is stored before this check, so a caller that arrives while a dismissal is
    // already under way still hears when the alert has gone.
    if (isBeingDismissed() || m_dismissalPending)
        return true;
    if (isBeingPresented())
        m_dismissalPending = true;
    else
        presenter->dismissViewControllerAnimated(true);
    return true;
}

void DismissibleAlertController::viewDidAppear(bool animated)
{
    UIAlertController::viewDidAppear(animated);
    // std::exchange clears the flag as it reads it, so a later appearance does not dismiss the
    // alert a second time.
    if (!std::exchange(m_dismissalPending, false))
        return;
    if (auto presenter = presentingViewController())
        presenter->dismissViewControllerAnimated(true);
}

void DismissibleAlertController::viewDidDisappear(bool animated)
{
    auto self = this->self(); // what runs next may release the last reference
    UIAlertController::viewDidDisappear(animated);
    // Taken out of the field before it runs, so a callback that asks for a new dismissal or shows
    // another alert finds no stale callback waiting.
    if (auto afterwards = std::exchange(m_afterLeaving, nullptr))
        afterwards();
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

const Value& optionEntry(const Value::Dictionary& dictionary, const std::string& key)
{
    // Static, so the returned reference stays valid after this call returns.
    static const Value kAbsent;
    auto found = dictionary.find(key);
    return found == dictionary.end() ? kAbsent : found->second;
}

std::optional<std::vector<Value::Dictionary>> leadingDictionaries(const Value& list)
{
    // Non-arrays and short lists go to the converter whole. A list of 1000 is cut to its first 100
    // entries first, so a non-dictionary at index 150 is never read and cannot drop the list.
    if (!list.isArray() || list.asArray().size() <= kMaximumAlertItems)
        return Converters::dictionaryArray(list);
    const auto& all = list.asArray();
    return Converters::dictionaryArray(Value(Value::Array(all.begin(), all.begin() + kMaximumAlertItems)));
}

std::shared_ptr<UIWindow> makeAlertWindow()
{
    auto keyWindow = UIApplication::sharedApplication()->keyWindow();
    auto window = UIWindow::create(keyWindow ? keyWindow->bounds() : UIScreen::mainScreen()->bounds());
    window->setRootViewController(UIViewController::create());
    window->setWindowLevel(UIWindowLevelAlert + 1);
    return window;
}
