/*
 * Implements a share sheet for a social service. Availability comes from the device's
 * socialComposeServices setting, and items are attached before presentation. viewWillAppear draws
 * a card from those items over a dimmed full-screen view. The card shows the service name, the
 * first image as a thumbnail, the initial text and the first URL, each text cut by shownPart for
 * display. simulateResult ends the sheet once, calling the completion handler and then dismissing.
 */
#include "platform/social/SLComposeViewController.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UTF8.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Service types must start with this prefix; the settings list services by the part after it.
constexpr std::string_view kServiceTypePrefix = "com.apple.social.";

constexpr double kCardMargin = 16;
constexpr double kPadding = 16;
constexpr double kHeaderHeight = 52;
constexpr double kLineHeight = 22;
constexpr double kThumbnailSide = 72;
constexpr double kMaximumTextHeight = 160;
// What the card shows of a text or a link: a screenful at most, however
// long the item; the item itself is kept whole.
constexpr size_t kShownBytes = 2000;

const UIColor kSystemBlue = UIColor::colorWithRed(0, 0.478, 1, 1);

// Relies on the prefix checked by isAvailableForServiceType before creation. For example, a type
// com.apple.social.example shows as example.
std::string serviceName(const std::string& serviceType)
{
    if (serviceType == SLServiceTypeFacebook)
        return "Facebook";
    if (serviceType == SLServiceTypeTwitter)
        return "Twitter";
    return serviceType.substr(kServiceTypePrefix.size());
}

std::string shownPart(const std::string& text)
{
    return std::string(utf8Prefix(text, kShownBytes));
}

} // namespace

bool SLComposeViewController::isAvailableForServiceType(const std::string& serviceType)
{
    assertMainThread("SLComposeViewController::isAvailableForServiceType");
    if (!serviceType.starts_with(kServiceTypePrefix))
        return false;
    return Settings::shared().socialComposeServices.contains(serviceType.substr(kServiceTypePrefix.size()));
}

std::shared_ptr<SLComposeViewController> SLComposeViewController::composeViewControllerForServiceType(const std::string& serviceType)
{
    // Unavailable services give null, so callers must check before presenting.
    if (!isAvailableForServiceType(serviceType))
        return nullptr;
    return adopt(new SLComposeViewController(serviceType));
}

SLComposeViewController::SLComposeViewController(std::string serviceType)
    : m_serviceType(std::move(serviceType))
{
    // The card floats over the app, which shows dimmed around it.
    setModalPresentationStyle(UIModalPresentationStyle::OverFullScreen);
}

bool SLComposeViewController::addURL(const std::shared_ptr<NSURL>& url)
{
    assertMainThread("SLComposeViewController::addURL");
    // Null items are refused with false, and duplicates are kept. Items added after the card is
    // drawn appear only when a later appearance draws it again.
    if (!url)
        return false;
    m_URLs.push_back(url);
    return true;
}

bool SLComposeViewController::addImage(const std::shared_ptr<UIImage>& image)
{
    assertMainThread("SLComposeViewController::addImage");
    if (!image)
        return false;
    m_images.push_back(image);
    return true;
}

bool SLComposeViewController::setInitialText(const std::string& text)
{
    assertMainThread("SLComposeViewController::setInitialText");
    // Replaces any earlier text and always succeeds.
    m_initialText = text;
    return true;
}

void SLComposeViewController::loadView()
{
    auto view = UIView::create(UIScreen::mainScreen()->bounds());
    // Black at 40% opacity over the whole screen gives the dimming around the card.
    view->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
    setView(view);
}

void SLComposeViewController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    buildCard();
}

// Drawn as the sheet appears, from the items attached by then.
void SLComposeViewController::buildCard()
{
    // Each appearance rebuilds the card, so the old one is removed first to avoid stacking two.
    if (m_card)
        m_card->removeFromSuperview();
    const CGRect bounds = view()->bounds();
    // Both widths clamp at zero on narrow bounds. On a view 390 wide, width is 358 and inner is
    // 326.
    const double width = std::max(0.0, bounds.size.width - 2 * kCardMargin);
    const double inner = std::max(0.0, width - 2 * kPadding);
    m_card = UIView::create();
    m_card->setBackgroundColor(UIColor::whiteColor());
    m_card->layer()->setCornerRadius(14);
    m_card->setClipsToBounds(true);

    // With inner at 326, the buttons are 80 wide and the title takes the 166 between them. titleY
    // centres one line in the header, at 15.
    const double buttonWidth = std::min(80.0, inner / 3);
    const double titleY = (kHeaderHeight - kLineHeight) / 2;
    m_card->addSubview(UILabel::create(CGRectMake(kPadding, titleY, buttonWidth, kLineHeight), "Cancel", UIFont::systemFontOfSize(17), kSystemBlue, NSTextAlignment::Left));
    m_card->addSubview(UILabel::create(CGRectMake(kPadding + buttonWidth, titleY, std::max(0.0, inner - 2 * buttonWidth), kLineHeight), shownPart(serviceName(m_serviceType)),
        UIFont::systemFontOfSize(17, UIFontWeightSemibold), UIColor::blackColor(), NSTextAlignment::Center));
    m_card->addSubview(UILabel::create(CGRectMake(width - kPadding - buttonWidth, titleY, buttonWidth, kLineHeight), "Post",
        UIFont::systemFontOfSize(17, UIFontWeightSemibold), kSystemBlue, NSTextAlignment::Right));
    auto separator = UIView::create(CGRectMake(0, kHeaderHeight, width, 0.5));
    separator->setBackgroundColor(UIColor::colorWithWhite(0.5, 0.5));
    m_card->addSubview(separator);

    const double top = kHeaderHeight + 12;
    double textWidth = inner;
    double bottom = top;
    if (!m_images.empty()) {
        // Only the first image is shown; the text column then narrows by the thumbnail and a
        // 12-point gap.
        auto thumbnail = UIImageView::create(m_images.front());
        thumbnail->setFrame(CGRectMake(width - kPadding - kThumbnailSide, top, kThumbnailSide, kThumbnailSide));
        thumbnail->layer()->setCornerRadius(6);
        thumbnail->setClipsToBounds(true);
        m_card->addSubview(thumbnail);
        textWidth = std::max(0.0, inner - kThumbnailSide - 12);
        bottom = top + kThumbnailSide;
    }
    double y = top;
    if (!m_initialText.empty()) {
        auto font = UIFont::systemFontOfSize(17);
        // Text height is capped at kMaximumTextHeight, however much the wrapped text needs.
        const double height = std::min(UILabel::wrappedHeight(shownPart(m_initialText), font, textWidth), kMaximumTextHeight);
        m_card->addSubview(UILabel::create(CGRectMake(kPadding, y, textWidth, height), shownPart(m_initialText), font, UIColor::blackColor(), NSTextAlignment::Left));
        y += height + 8;
    }
    if (!m_URLs.empty()) {
        // Only the first URL is shown.
        m_card->addSubview(UILabel::create(CGRectMake(kPadding, y, textWidth, kLineHeight), shownPart(m_URLs.front()->absoluteString()), UIFont::systemFontOfSize(15), kSystemBlue, NSTextAlignment::Left));
        y += kLineHeight;
    }
    // The thumbnail's height is always reserved. With no items, top is 64, so the card is 136 + 16
    // = 152 tall.
    const double height = std::max({ bottom, y, top + kThumbnailSide }) + kPadding;
    // The card sits 24 points below the top safe-area inset.
    m_card->setFrame(CGRectMake(kCardMargin, Settings::shared().safeAreaInsetTop + 24, width, height));
    view()->addSubview(m_card);
}

void SLComposeViewController::simulateResult(SLComposeViewControllerResult result)
{
    assertMainThread("SLComposeViewController::simulateResult");
    // m_ended makes only the first result count; later calls return at once.
    if (std::exchange(m_ended, true))
        return;
    auto self = this->self(); // the handler or the dismissal may drop the last outside reference
    // The handler is taken out before it runs, so it cannot run twice, and its captures are
    // released after the call.
    if (auto handler = std::exchange(m_completionHandler, nullptr))
        handler(result);
    dismissViewControllerAnimated(true);
}
