#include "platform/uikit/UITextInput.h"

#include "platform/foundation/Dispatch.h"
#include "platform/quartzcore/CATextLayer.h"

#include <algorithm>
#include <utility>

namespace {

constexpr double kFontSize = 17;
constexpr double kInset = 8;
const RGBAColor kPlaceholderColor { 0.24, 0.24, 0.26, 0.3 };

} // namespace

UITextInput::UITextInput(Lines lines)
    : m_lines(lines)
    , m_textLayer(CATextLayer::create())
{
    m_textLayer->setAnchorPoint(CGPointZero);
    m_textLayer->setFont(UIFont::systemFontOfSize(kFontSize));
    m_textLayer->setFontSize(kFontSize);
    m_textLayer->setWrapped(lines == Lines::Many);
    updateShownText();
}

UITextInput::~UITextInput() = default;

void UITextInput::setText(std::string text)
{
    assertMainThread("UITextInput::setText");
    m_text = std::move(text);
    updateShownText();
}

void UITextInput::setPlaceholder(std::string placeholder)
{
    assertMainThread("UITextInput::setPlaceholder");
    m_placeholder = std::move(placeholder);
    updateShownText();
}

void UITextInput::setTextColor(UIColor color)
{
    assertMainThread("UITextInput::setTextColor");
    m_textColor = color;
    updateShownText();
}

void UITextInput::showTextIn(CALayer& layer)
{
    layer.insertSublayer(m_textLayer, 0);
}

void UITextInput::layOutText(CGRect bounds)
{
    const double width = std::max(0.0, bounds.size.width - 2 * kInset);
    double height = std::max(0.0, bounds.size.height - 2 * kInset);
    double top = bounds.origin.y + kInset;
    if (m_lines == Lines::One) {
        height = std::min(bounds.size.height, m_textLayer->font()->lineHeight());
        top = bounds.origin.y + (bounds.size.height - height) / 2;
    }
    m_textLayer->setPosition({ bounds.origin.x + kInset, top });
    m_textLayer->setBounds(CGRectMake(0, 0, width, std::max(0.0, height)));
}

void UITextInput::updateShownText()
{
    const bool placeholder = m_text.empty();
    m_textLayer->setString(placeholder ? m_placeholder : m_text);
    m_textLayer->setForegroundColor(placeholder ? kPlaceholderColor : m_textColor.CGColor());
}
