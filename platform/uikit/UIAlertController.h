#pragma once

#include "platform/uikit/UIAlertAction.h"
#include "platform/uikit/UIPopoverPresentationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class UIAlertControllerStyle { ActionSheet = 0, Alert = 1 };

// The system's alert: a centred box (the alert style) or a box at the
// bottom of the screen (the action-sheet style) with a title, a message,
// text fields (alerts only) and buttons, over a dimmed screen. It is
// presented over its presenter, which stays on screen. Main thread.
//
// As on the platform, a second cancel-style action and a text field on an
// action sheet are programming errors that end the program, and so is
// presenting an action sheet on an iPad (Settings::isPad) whose popover has
// no source view. A tap on a button (simulateTapOnAction) dismisses the
// alert, animated, and runs the action's handler when the dismissal ends.
class UIAlertController : public UIViewController {
public:
    static std::shared_ptr<UIAlertController> create(std::optional<std::string> title, std::optional<std::string> message, UIAlertControllerStyle style);

    std::string className() const override { return "UIAlertController"; }

    const std::optional<std::string>& title() const { return m_title; }
    void setTitle(std::optional<std::string> title) { m_title = std::move(title); }
    const std::optional<std::string>& message() const { return m_message; }
    void setMessage(std::optional<std::string> message) { m_message = std::move(message); }
    UIAlertControllerStyle preferredStyle() const { return m_preferredStyle; }

    void addAction(const std::shared_ptr<UIAlertAction>& action);
    const std::vector<std::shared_ptr<UIAlertAction>>& actions() const { return m_actions; }
    // The handler configures the new field right away.
    void addTextFieldWithConfigurationHandler(const std::function<void(UITextField& textField)>& configurationHandler);
    const std::vector<std::shared_ptr<UITextField>>& textFields() const { return m_textFields; }

    UIUserInterfaceStyle overrideUserInterfaceStyle() const { return m_overrideUserInterfaceStyle; }
    void setOverrideUserInterfaceStyle(UIUserInterfaceStyle style) { m_overrideUserInterfaceStyle = style; }
    // The override, or the main screen's when there is none.
    UIUserInterfaceStyle effectiveUserInterfaceStyle() const;

    // On an iPad, for the action-sheet style only; null otherwise.
    std::shared_ptr<UIPopoverPresentationController> popoverPresentationController();

    // The user taps the action at `index`. False, with nothing done, when
    // there is no such action or the alert is not fully on screen (still
    // being presented, being dismissed, or not presented).
    bool simulateTapOnAction(size_t index);

    void loadView() override;
    void viewWillAppear(bool animated) override;

protected:
    UIAlertController(std::optional<std::string> title, std::optional<std::string> message, UIAlertControllerStyle style);
    void init() override;

private:
    void buildContent();

    std::optional<std::string> m_title;
    std::optional<std::string> m_message;
    UIAlertControllerStyle m_preferredStyle;
    std::vector<std::shared_ptr<UIAlertAction>> m_actions;
    std::vector<std::shared_ptr<UITextField>> m_textFields;
    UIUserInterfaceStyle m_overrideUserInterfaceStyle = UIUserInterfaceStyle::Unspecified;
    std::shared_ptr<UIPopoverPresentationController> m_popover;
    std::shared_ptr<UIView> m_content;
};
