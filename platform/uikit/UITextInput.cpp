#include "platform/uikit/UITextInput.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/UTF8.h"
#include "platform/quartzcore/CATextLayer.h"

#include <pango/pango.h>

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr double kFontSize = 17;
constexpr double kInset = 8;
const RGBAColor kPlaceholderColor { 0.24, 0.24, 0.26, 0.3 };
constexpr std::string_view kBullet = "\u2022";
constexpr size_t kLongestPiece = 1 << 20;

// The characters a reader would count in valid UTF-8: Pango's cursor
// positions, which never fall inside a base and its marks or inside an
// emoji sequence.
size_t composedCharacters(std::string_view text)
{
    const auto characters = static_cast<size_t>(g_utf8_strlen(text.data(), static_cast<gssize>(text.size())));
    std::vector<PangoLogAttr> attributes(characters + 1);
    pango_get_log_attrs(text.data(), static_cast<int>(text.size()), -1, pango_language_get_default(), attributes.data(),
        static_cast<int>(attributes.size()));
    return static_cast<size_t>(std::count_if(attributes.begin() + 1, attributes.end(), [](const PangoLogAttr& attribute) {
        return attribute.is_cursor_position;
    }));
}

// What a secure entry draws for `text`: a bullet for each character, and
// one for each byte that is not valid UTF-8, so that nothing of the text
// shows through. Pango is handed a mebibyte at a time (its lengths are
// ints); a character cut at a piece's end counts twice.
std::string bullets(std::string_view text)
{
    size_t count = 0;
    while (!text.empty()) {
        const size_t valid = validUTF8Length(text.substr(0, kLongestPiece), NulBytes::Refused);
        if (valid == 0) {
            ++count;
            text.remove_prefix(1);
            continue;
        }
        count += composedCharacters(text.substr(0, valid));
        text.remove_prefix(valid);
    }
    std::string shown;
    shown.reserve(count * kBullet.size());
    for (size_t i = 0; i < count; ++i)
        shown += kBullet;
    return shown;
}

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

void UITextInput::setSecureTextEntry(bool secure)
{
    assertMainThread("UITextInput::setSecureTextEntry");
    m_secureTextEntry = secure;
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
    if (placeholder)
        m_textLayer->setString(m_placeholder);
    else
        m_textLayer->setString(m_secureTextEntry ? bullets(m_text) : m_text);
    m_textLayer->setForegroundColor(placeholder ? kPlaceholderColor : m_textColor.CGColor());
}
