#pragma once

#include <string>

// What the text inputs share: their text and placeholder, and that the
// keyboard is up while one of them is the first responder of a window.
// Main thread only.
class UITextInput {
public:
    virtual ~UITextInput() = default;

    const std::string& text() const { return m_text; }
    void setText(std::string text);
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(std::string placeholder);

private:
    std::string m_text;
    std::string m_placeholder;
};
