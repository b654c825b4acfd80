#include "Vorn/StickerTextView.h"

#include "Vorn/StickerImage.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/WeakBind.h"
#include "platform/quartzcore/CATextLayer.h"
#include "platform/uikit/NSStringDrawing.h"
#include "platform/uikit/UIScreen.h"

namespace {

// The sticker's typeface ships with the app; without it, the system family
// at its heaviest weight and the same size. Null when the size makes no font.
std::shared_ptr<UIFont> stickerFont(double pointSize)
{
    if (auto font = UIFont::fontWithName(StickerTextView::kFontName, pointSize))
        return font;
    return UIFont::systemFontOfSize(pointSize, UIFontWeightBlack);
}

} // namespace

// The text as a label's layer shows it, at its measured size, outlined.
std::shared_ptr<UIImage> StickerTextView::drawing(const std::string& text, double fontSize, double scale)
{
    auto font = stickerFont(fontSize);
    if (!font)
        return UIImage::create();
    const CGSize size = sizeWithAttributes(text, font);
    auto label = CATextLayer::create();
    label->setWrapped(true);
    label->setString(text);
    label->setFontSize(font->pointSize());
    label->setFont(std::move(font));
    label->setForegroundColor(StickerTextView::kTextColor);
    label->setBounds(CGRectMake(0, 0, size.width, size.height));
    return outlined(imageOfLayer(*label, scale), UIColor::whiteColor(), StickerTextView::kOutlineThickness * fontSize,
        StickerTextView::kOutlineAngleStep);
}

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
    m_pending = Request { m_text, m_fontSize, UIScreen::mainScreen()->scale(), ++m_generation };
    if (m_drawing || std::exchange(m_startScheduled, true))
        return;
    // At the end of the turn, so that the turn's last text is the one drawn.
    DispatchQueue::main()->async(weakBind(std::static_pointer_cast<StickerTextView>(self()), [](StickerTextView& view) {
        view.m_startScheduled = false;
        view.startDrawing();
    }));
}

void StickerTextView::startDrawing()
{
    if (!m_pending || m_drawing)
        return;
    m_drawing = true;
    ++m_drawingsStarted;
    // The work holds the view until its completion has run. That reference
    // may be the last one, so it moves on into the main-queue block: the
    // view is released on the main thread, never on a drawing one.
    auto self = std::static_pointer_cast<StickerTextView>(this->self());
    DispatchQueue::global()->async([self = std::move(self), request = *std::exchange(m_pending, std::nullopt), mainQueue = DispatchQueue::main()]() mutable {
        const auto image = drawing(request.text, request.fontSize, request.scale);
        image->prepareForDisplayWithCompletionHandler(
            [self = std::move(self), mainQueue = std::move(mainQueue), generation = request.generation](std::shared_ptr<UIImage> prepared) mutable {
                mainQueue->async([self = std::move(self), prepared = std::move(prepared), generation]() mutable {
                    self->install(std::move(prepared), generation);
                });
            });
    });
}

void StickerTextView::install(std::shared_ptr<UIImage> image, uint64_t generation)
{
    m_drawing = false;
    if (generation != m_generation) {
        startDrawing();
        return;
    }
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
    // The middle of the bounds, wherever the view is: a view without a
    // superview, or one moved since, has no centre to convert.
    const CGRect bounds = this->bounds();
    imageView->setCenter(CGPointMake(CGRectGetMidX(bounds), CGRectGetMidY(bounds)));
    m_img = std::move(imageView);
}
