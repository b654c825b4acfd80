#include "Vorn/StickerTextView.h"

#include "Vorn/StickerImage.h"
#include "platform/foundation/Dispatch.h"
#include "platform/uikit/NSStringDrawing.h"
#include "platform/uikit/UILabel.h"

namespace {

// The sticker's typeface ships with the app; without it, the system family
// at its heaviest weight and the same size. Null when the size makes no
// font, so the label keeps its default one.
std::shared_ptr<UIFont> stickerFont(double pointSize)
{
    if (auto font = UIFont::fontWithName(StickerTextView::kFontName, pointSize))
        return font;
    return UIFont::systemFontOfSize(pointSize, UIFontWeightBlack);
}

} // namespace

std::shared_ptr<StickerTextView> StickerTextView::create(CGRect frame)
{
    return adopt(new StickerTextView(frame));
}

StickerTextView::StickerTextView(CGRect frame)
    : UIView(frame)
{
}

void StickerTextView::setText(std::optional<std::string> text)
{
    assertMainThread("StickerTextView::setText");
    m_text = std::move(text).value_or(std::string());
    renderSticker();
}

void StickerTextView::setFontSize(std::optional<double> fontSize)
{
    assertMainThread("StickerTextView::setFontSize");
    m_fontSize = fontSize.value_or(kDefaultFontSize);
}

void StickerTextView::renderSticker()
{
    assertMainThread("StickerTextView::renderSticker");
    if (m_img) {
        m_img->removeFromSuperview();
        m_img = nullptr;
    }
    auto label = UILabel::create(CGRectZero);
    label->setText(m_text);
    if (auto font = stickerFont(m_fontSize))
        label->setFont(std::move(font));
    label->setTextColor(UIColor::colorWithCGColor(kTextColor));
    const CGSize size = sizeWithAttributes(label->text(), label->font());
    label->setFrame(CGRectMake(0, 0, size.width, size.height));

    const auto image = outlined(imageOfLayer(*label), UIColor::whiteColor(), kOutlineThickness * m_fontSize, kOutlineAngleStep);
    const uint64_t generation = ++m_generation;
    // The completion holds the view until it has run. Its reference may be
    // the last one, so it moves into the main-queue block: the view is
    // released on the main thread, never on the preparing one.
    auto self = std::static_pointer_cast<StickerTextView>(this->self());
    image->prepareForDisplayWithCompletionHandler(
        [self = std::move(self), mainQueue = DispatchQueue::main(), generation](std::shared_ptr<UIImage> prepared) mutable {
            mainQueue->async([self = std::move(self), prepared = std::move(prepared), generation]() mutable {
                self->install(std::move(prepared), generation);
            });
        });
}

void StickerTextView::install(std::shared_ptr<UIImage> image, uint64_t generation)
{
    if (generation != m_generation)
        return;
    auto imageView = UIImageView::create(std::move(image));
    const auto& shadow = imageView->layer();
    shadow->setShadowColor(RGBAColor { 0, 0, 0, 1 });
    shadow->setShadowOffset(kShadowOffset);
    shadow->setShadowOpacity(kShadowOpacity);
    shadow->setShadowRadius(kShadowRadius);
    imageView->setClipsToBounds(false);
    if (m_img)
        m_img->removeFromSuperview();
    addSubview(imageView);
    imageView->setCenter(convertPointFrom(center(), superview()));
    m_img = std::move(imageView);
}
