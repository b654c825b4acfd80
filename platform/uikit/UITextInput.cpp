#include "platform/uikit/UITextInput.h"

#include "platform/foundation/Dispatch.h"

#include <utility>

void UITextInput::setText(std::string text)
{
    assertMainThread("UITextInput::setText");
    m_text = std::move(text);
}

void UITextInput::setPlaceholder(std::string placeholder)
{
    assertMainThread("UITextInput::setPlaceholder");
    m_placeholder = std::move(placeholder);
}
