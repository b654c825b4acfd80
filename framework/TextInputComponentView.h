#pragma once

#include "framework/ComponentView.h"

#include <memory>
#include <string>

class UITextInput;

// The framework's text-input components: a base view that holds the backed
// input, a UITextField ("SinglelineTextInputView") or a UITextView
// ("MultilineTextInputView"), filling its bounds. The component itself never
// becomes first responder; code that focuses it looks for the input inside.
// The props "text", "placeholder" and "secureTextEntry" go to the backed
// input.
class TextInputComponentView : public ComponentView {
public:
    const std::shared_ptr<UIView>& backedTextInputView() const { return m_backedInput; }

    void setText(std::string text);
    void setPlaceholder(std::string placeholder);
    void setSecureTextEntry(bool secure);

    void layoutSubviews() override;

protected:
    template <class Input>
    explicit TextInputComponentView(std::shared_ptr<Input> input)
        : ComponentView(CGRectZero)
        , m_textInput(*input)
        , m_backedInput(std::move(input))
    {
    }
    void init() override;

private:
    // The backed input, which m_backedInput owns.
    UITextInput& m_textInput;
    std::shared_ptr<UIView> m_backedInput;
};

class SinglelineTextInputView : public TextInputComponentView {
public:
    static std::shared_ptr<SinglelineTextInputView> create();
    std::string className() const override { return "SinglelineTextInputView"; }

private:
    SinglelineTextInputView();
};

class MultilineTextInputView : public TextInputComponentView {
public:
    static std::shared_ptr<MultilineTextInputView> create();
    std::string className() const override { return "MultilineTextInputView"; }

private:
    MultilineTextInputView();
};
