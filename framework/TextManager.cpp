/*
 * Defines the Text view manager, whose views are UILabels. "text" and "color" go straight to label
 * setters. Font and alignment props go through the helpers here, which cast the view to a UILabel.
 */
#include "framework/TextManager.h"

#include "framework/FontResolver.h"
#include "framework/ModuleRegistry.h"
#include "platform/uikit/UILabel.h"

VORN_EXPORT_VIEW_MANAGER(TextManager);

namespace {

UILabel& label(UIView& view)
{
    return dynamic_cast<UILabel&>(view);
}

void setFont(UILabel& label, const std::optional<std::string>& family, double size)
{
    if (auto font = FontResolver::font(family, size, std::nullopt))
        label.setFont(std::move(font));
}

void setFontSize(UIView& view, std::optional<double> size)
{
    // Size and family are set together. A new size keeps the current family, and a reset size (no
    // value) uses the label's default size; a family change keeps the current point size.
    setFont(label(view), label(view).font()->familyName(), size.value_or(UILabel::kDefaultFontSize));
}

void setFontFamily(UIView& view, std::optional<std::string> family)
{
    setFont(label(view), family, label(view).font()->pointSize());
}

void setTextAlign(UIView& view, std::optional<std::string> align)
{
    // Anything other than the three names, a reset included, gives natural alignment.
    NSTextAlignment alignment = NSTextAlignment::Natural;
    if (align == "left")
        alignment = NSTextAlignment::Left;
    else if (align == "center")
        alignment = NSTextAlignment::Center;
    else if (align == "right")
        alignment = NSTextAlignment::Right;
    label(view).setTextAlignment(alignment);
}

} // namespace

TextManager::TextManager()
{
    exportViewProp("text", &UILabel::setText);
    exportViewProp("color", &UILabel::setTextColor);
    exportViewProp("fontSize", &setFontSize);
    exportViewProp("fontFamily", &setFontFamily);
    exportViewProp("textAlign", &setTextAlign);
}

std::shared_ptr<UIView> TextManager::view()
{
    return UILabel::create();
}
