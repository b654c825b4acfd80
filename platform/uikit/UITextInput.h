#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/uikit/UIColor.h"

#include <memory>
#include <string>

class CALayer;
class CATextLayer;

// What the text inputs share: their text and placeholder, shown in the
// system font (the placeholder in grey while the text is empty), and that
// the keyboard is up while one of them is the first responder of a window.
// A secure (password) entry keeps its text for the program but draws one
// bullet for each character a reader would count (a base with its marks,
// an emoji sequence); its placeholder is drawn as it is. Main thread only.
class UITextInput {
public:
    virtual ~UITextInput();

    const std::string& text() const { return m_text; }
    void setText(std::string text);
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(std::string placeholder);
    // The colour of the text (black at first); the placeholder stays grey.
    const UIColor& textColor() const { return m_textColor; }
    void setTextColor(UIColor color);
    bool isSecureTextEntry() const { return m_secureTextEntry; }
    void setSecureTextEntry(bool secure);

protected:
    enum class Lines { One, Many };
    explicit UITextInput(Lines lines);

    // Puts the layer that shows the text into the input's own layer, below
    // what its subviews draw.
    void showTextIn(CALayer& layer);
    // Within the input's bounds, inset; one line sits in the middle.
    void layOutText(CGRect bounds);

private:
    void updateShownText();

    Lines m_lines;
    std::shared_ptr<CATextLayer> m_textLayer;
    std::string m_text;
    std::string m_placeholder;
    UIColor m_textColor = UIColor::blackColor();
    bool m_secureTextEntry = false;
};
