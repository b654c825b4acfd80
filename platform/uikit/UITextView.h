#pragma once

#include "platform/uikit/UIView.h"

#include <memory>
#include <string>

// A multi-line text input. It can become first responder while in a window.
class UITextView : public UIView {
public:
    static std::shared_ptr<UITextView> create(CGRect frame = CGRectZero);

    std::string className() const override { return "UITextView"; }
    bool canBecomeFirstResponder() const override { return true; }

    const std::string& text() const { return m_text; }
    void setText(std::string text) { m_text = std::move(text); }

protected:
    explicit UITextView(CGRect frame);

private:
    std::string m_text;
};
