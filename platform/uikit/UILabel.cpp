/*
 * Implements a label as a view whose layer is a CATextLayer. Every getter reads the layer and
 * every setter writes it on the main thread, so the layer holds all text state. wrappedHeight
 * measures text separately through a throwaway layout manager and text container.
 */
#include "platform/uikit/UILabel.h"

#include "platform/foundation/Dispatch.h"
#include "platform/graphics/NSLayoutManager.h"

#include <cmath>
#include <utility>

std::shared_ptr<UILabel> UILabel::create(CGRect frame)
{
    return adopt(new UILabel(frame));
}

std::shared_ptr<UILabel> UILabel::create(CGRect frame, std::string text, std::shared_ptr<UIFont> font, UIColor color, NSTextAlignment alignment)
{
    auto label = create(frame);
    label->setText(std::move(text));
    label->setFont(std::move(font));
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    return label;
}

double UILabel::wrappedHeight(const std::string& text, const std::shared_ptr<UIFont>& font, double width)
{
    // Taller than any text a label is given.
    constexpr double kUnboundedHeight = 1e7;
    // Height is left effectively unbounded so only the width breaks lines.
    auto container = NSTextContainer::create(CGSizeMake(width, kUnboundedHeight));
    // Zero padding lets lines use the full width given.
    container->setLineFragmentPadding(0);
    auto layoutManager = NSLayoutManager::create();
    layoutManager->addTextContainer(container);
    layoutManager->setTextStorage(NSTextStorage::create(text, font));
    // Rounded up to whole points, so a used height of 20.3 gives 21.
    return std::ceil(layoutManager->usedRectForTextContainer(container).size.height);
}

UILabel::UILabel(CGRect frame)
    : UIView(frame, CATextLayer::create())
{
    textLayer().setWrapped(true);
    // Resetting through the setters installs the black colour and the default system font, the
    // same values a later reset gives.
    setTextColor(std::nullopt);
    setFont(nullptr);
}

const std::string& UILabel::text() const
{
    return textLayer().string();
}

void UILabel::setText(std::string text)
{
    assertMainThread("UILabel::setText");
    textLayer().setString(std::move(text));
}

UIColor UILabel::textColor() const
{
    return UIColor::colorWithCGColor(textLayer().foregroundColor());
}

void UILabel::setTextColor(std::optional<UIColor> color)
{
    assertMainThread("UILabel::setTextColor");
    textLayer().setForegroundColor(color.value_or(UIColor::blackColor()).CGColor());
}

std::shared_ptr<UIFont> UILabel::font() const
{
    return textLayer().font();
}

void UILabel::setFont(std::shared_ptr<UIFont> font)
{
    assertMainThread("UILabel::setFont");
    if (!font)
        font = UIFont::systemFontOfSize(kDefaultFontSize);
    // The size is read before the font is moved into the layer.
    textLayer().setFontSize(font->pointSize());
    textLayer().setFont(std::move(font));
}

NSTextAlignment UILabel::textAlignment() const
{
    switch (textLayer().alignmentMode()) {
    case CATextLayer::AlignmentMode::Natural:
        return NSTextAlignment::Natural;
    case CATextLayer::AlignmentMode::Left:
        return NSTextAlignment::Left;
    case CATextLayer::AlignmentMode::Center:
        return NSTextAlignment::Center;
    case CATextLayer::AlignmentMode::Right:
        return NSTextAlignment::Right;
    }
    // Reached only for a mode outside the four named ones, which then reads as Natural.
    return NSTextAlignment::Natural;
}

void UILabel::setTextAlignment(NSTextAlignment alignment)
{
    assertMainThread("UILabel::setTextAlignment");
    // Unnamed alignment values match no case and leave the layer's mode as it was.
    switch (alignment) {
    case NSTextAlignment::Natural:
        textLayer().setAlignmentMode(CATextLayer::AlignmentMode::Natural);
        break;
    case NSTextAlignment::Left:
        textLayer().setAlignmentMode(CATextLayer::AlignmentMode::Left);
        break;
    case NSTextAlignment::Center:
        textLayer().setAlignmentMode(CATextLayer::AlignmentMode::Center);
        break;
    case NSTextAlignment::Right:
        textLayer().setAlignmentMode(CATextLayer::AlignmentMode::Right);
        break;
    }
}
