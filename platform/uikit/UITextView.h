#pragma once

#include "platform/uikit/UITextInput.h"
#include "platform/uikit/UIView.h"

#include <memory>
#include <string>

// A multi-line text input. It can become first responder while in a window, and
// the keyboard comes up when it does.
class UITextView : public UIView, public UITextInput {
public:
    static std::shared_ptr<UITextView> create(CGRect frame = CGRectZero);

    std::string className() const override { return "UITextView"; }
    bool canBecomeFirstResponder() const override { return true; }

    void layoutSubviews() override;

protected:
    explicit UITextView(CGRect frame);
    void init() override;
};
