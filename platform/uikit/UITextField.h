#pragma once

#include "platform/uikit/UIKeyboardType.h"
#include "platform/uikit/UITextInput.h"
#include "platform/uikit/UIView.h"

#include <memory>
#include <string>

// A single-line text input. It can become first responder while in a window, and
// the keyboard comes up when it does.
class UITextField : public UIView, public UITextInput {
public:
    static std::shared_ptr<UITextField> create(CGRect frame = CGRectZero);

    std::string className() const override { return "UITextField"; }
    bool canBecomeFirstResponder() const override { return true; }

    UIKeyboardType keyboardType() const { return m_keyboardType; }
    void setKeyboardType(UIKeyboardType type) { m_keyboardType = type; }

    void layoutSubviews() override;

protected:
    explicit UITextField(CGRect frame);
    void init() override;

private:
    UIKeyboardType m_keyboardType = UIKeyboardType::Default;
};
