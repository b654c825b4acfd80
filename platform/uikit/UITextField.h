#pragma once

#include "platform/uikit/UIView.h"

#include <memory>
#include <string>

// A single-line text input. It can become first responder while in a window.
class UITextField : public UIView {
public:
    static std::shared_ptr<UITextField> create(CGRect frame = CGRectZero);

    std::string className() const override { return "UITextField"; }
    bool canBecomeFirstResponder() const override { return true; }

    const std::string& text() const { return m_text; }
    void setText(std::string text) { m_text = std::move(text); }

protected:
    explicit UITextField(CGRect frame);

private:
    std::string m_text;
};
