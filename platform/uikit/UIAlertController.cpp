/*
 * Builds the platform's alert in code. create() makes the controller on the main thread, and
 * addAction and addTextFieldWithConfigurationHandler collect buttons and fields, ending the
 * program on the same misuses the platform does. viewWillAppear calls buildContent, which turns
 * the title, message, fields and actions into subviews of one rounded content view over a dimmed
 * full-screen view. The content view is 270 wide for an alert, the screen less its margins for a
 * sheet, or at most 304 wide and centred on its anchor for an iPad popover. A tap from
 * simulateTapOnAction dismisses the controller and runs the action's handler only once the
 * dismissal ends.
 */
#include "platform/uikit/UIAlertController.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Fatal.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/UTF8.h"
#include "platform/uikit/UILabel.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

// Layout metrics in points. Only the alert's width is fixed; buildContent derives a sheet's or a
// popover's width from the screen.
constexpr double kAlertWidth = 270;
constexpr double kSheetMargin = 8;
constexpr double kPadding = 16;
constexpr double kTitleHeight = 22;
constexpr double kTextFieldHeight = 30;
constexpr double kAlertButtonHeight = 44;
// Sheet rows are taller than alert rows, and buildContent also gives their titles a larger font.
constexpr double kSheetButtonHeight = 57;
constexpr double kIconSize = 20;
constexpr double kPopoverWidth = 304;
constexpr double kScreenMargin = 20;
// Far more than a screenful of any text: laying out what lies beyond it
// would change no pixel, and its cost would grow with whatever the app
// passes.
constexpr size_t kMaximumShownTextBytes = 16 * 1024;

// The blue is used only when the view has no tint colour of its own; the red is used for every
// destructive action, whatever the tint.
const UIColor kSystemBlue = UIColor::colorWithRed(0, 0.478, 1, 1);
const UIColor kSystemRed = UIColor::colorWithRed(1, 0.231, 0.188, 1);

NSTextAlignment textAlignment(CATextLayer::AlignmentMode mode)
{
    // Center breaks out to the shared return below, so every path returns a value.
    switch (mode) {
    case CATextLayer::AlignmentMode::Natural:
        return NSTextAlignment::Natural;
    case CATextLayer::AlignmentMode::Left:
        return NSTextAlignment::Left;
    case CATextLayer::AlignmentMode::Right:
        return NSTextAlignment::Right;
    case CATextLayer::AlignmentMode::Center:
        break;
    }
    return NSTextAlignment::Center;
}

// A label for each text, one under the other from `y`, wrapped at the
// width; gives the y below the last.
double addTexts(UIView& content, double y, double width, UIColor color,
    std::initializer_list<std::pair<const std::optional<std::string>*, std::shared_ptr<UIFont>>> texts)
{
    for (const auto& [text, font] : texts) {
        // An absent text adds no label and no height. An empty but present string still gets a
        // label.
        if (!*text)
            continue;
        // Only the first kMaximumShownTextBytes bytes, as cut by utf8Prefix, are measured and
        // shown.
        const std::string shown(utf8Prefix(**text, kMaximumShownTextBytes));
        const double height = UILabel::wrappedHeight(shown, font, width);
        // Title and message are always centred, whatever alignment the actions ask for.
        content.addSubview(UILabel::create(CGRectMake(kPadding, y, width, height), shown, font, color, NSTextAlignment::Center));
        y += height;
    }
    return y;
}

} // namespace

std::shared_ptr<UIAlertController> UIAlertController::create(std::optional<std::string> title, std::optional<std::string> message, UIAlertControllerStyle style)
{
    assertMainThread("UIAlertController::create");
    return adopt(new UIAlertController(std::move(title), std::move(message), style));
}

UIAlertController::UIAlertController(std::optional<std::string> title, std::optional<std::string> message, UIAlertControllerStyle style)
    : m_title(std::move(title))
    , m_message(std::move(message))
    , m_preferredStyle(style)
{
}

void UIAlertController::init()
{
    UIViewController::init();
    // Presents over full screen so that the presenter stays visible under the dimmed backdrop that
    // loadView makes.
    setModalPresentationStyle(UIModalPresentationStyle::OverFullScreen);
}

void UIAlertController::addAction(const std::shared_ptr<UIAlertAction>& action)
{
    assertMainThread("UIAlertController::addAction");
    // A null action is ignored without any error.
    if (!action)
        return;
    const auto isCancel = [](const auto& existing) { return existing->style() == UIAlertActionStyle::Cancel; };
    // Only a second cancel-style action is fatal; any number of default or destructive actions may
    // be added. The check comes before push_back, so a refused action never joins the list.
    if (action->style() == UIAlertActionStyle::Cancel && std::any_of(m_actions.begin(), m_actions.end(), isCancel))
        fatal("*** Terminating app due to uncaught exception 'NSInternalInconsistencyException', reason: "
              "'UIAlertController can only have one action with a style of UIAlertActionStyleCancel'");
    m_actions.push_back(action);
}

void UIAlertController::addTextFieldWithConfigurationHandler(const std::function<void(UITextField& textField)>& configurationHandler)
{
    assertMainThread("UIAlertController::addTextFieldWithConfigurationHandler");
    if (m_preferredStyle != UIAlertControllerStyle::Alert)
        fatal("*** Terminating app due to uncaught exception 'NSInternalInconsistencyException', reason: "
              "'Text fields can only be added to an alert controller of style UIAlertControllerStyleAlert'");
    auto textField = UITextField::create();
    // The field is stored before the handler runs, so the handler already finds it in
    // textFields().
    m_textFields.push_back(textField);
    if (configurationHandler)
        configurationHandler(*textField);
}

UIUserInterfaceStyle UIAlertController::effectiveUserInterfaceStyle() const
{
    // An explicit override wins; otherwise the main screen's style is read at each call.
    if (m_overrideUserInterfaceStyle != UIUserInterfaceStyle::Unspecified)
        return m_overrideUserInterfaceStyle;
    return UIScreen::mainScreen()->traitCollection().userInterfaceStyle;
}

std::shared_ptr<UIPopoverPresentationController> UIAlertController::popoverPresentationController()
{
    assertMainThread("UIAlertController::popoverPresentationController");
    // Alerts and phones get null. On a pad the popover is made once and returned on every later
    // call, so a sourceView the app sets on it is still there at viewWillAppear.
    if (m_preferredStyle != UIAlertControllerStyle::ActionSheet || !Settings::shared().isPad)
        return nullptr;
    if (!m_popover)
        m_popover = UIPopoverPresentationController::create();
    return m_popover;
}

bool UIAlertController::simulateTapOnAction(size_t index)
{
    assertMainThread("UIAlertController::simulateTapOnAction");
    // A tap is refused while the presentation or the dismissal animates, so a second tap during
    // the dismissal cannot run a second handler.
    if (index >= m_actions.size() || !presentingViewController() || isBeingPresented() || isBeingDismissed())
        return false;
    auto action = m_actions[index];
    // The lambda holds its own shared_ptr to the action, so the action stays alive until its
    // handler has run after the dismissal.
    dismissViewControllerAnimated(true, [action] { action->performHandler(); });
    return true;
}

void UIAlertController::loadView()
{
    // The view covers the main screen; its translucent black dims the presenter. buildContent
    // clears it for a popover.
    auto view = UIView::create(UIScreen::mainScreen()->bounds());
    view->setBackgroundColor(UIColor::colorWithWhite(0, 0.2));
    setView(view);
}

void UIAlertController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    auto popover = popoverPresentationController();
    // This is checked at appearance rather than when the popover is fetched, because the app may
    // set the source view at any point before presentation.
    if (popover && !popover->sourceView())
        fatal("*** Terminating app due to uncaught exception 'NSGenericException', reason: 'UIPopoverPresentationController should "
              "have a non-nil sourceView or barButtonItem set before the presentation occurs.'");
    buildContent();
}

// Drawn once, as the alert appears, from what it holds then.
void UIAlertController::buildContent()
{
    auto view = this->view();
    // Removes the box from any earlier appearance, so appearing again does not stack two boxes.
    if (m_content)
        m_content->removeFromSuperview();
    const bool dark = effectiveUserInterfaceStyle() == UIUserInterfaceStyle::Dark;
    const bool sheet = m_preferredStyle == UIAlertControllerStyle::ActionSheet;
    const bool popover = m_popover && m_popover->sourceView();
    const UIColor textColor = dark ? UIColor::whiteColor() : UIColor::blackColor();
    const UIColor buttonColor = view->tintColor().value_or(kSystemBlue);
    const CGRect bounds = view->bounds();
    double width = kAlertWidth;
    // Example: on a 390-wide screen, a popover is min(304, 350) = 304 wide and a sheet is 390 − 16
    // = 374. An alert stays 270 on any screen.
    if (popover)
        width = std::min(kPopoverWidth, std::max(0.0, bounds.size.width - 2 * kScreenMargin));
    else if (sheet)
        width = std::max(0.0, bounds.size.width - 2 * kSheetMargin);
    // Width of the text and fields; for an alert 270 − 32 = 238.
    const double inner = std::max(0.0, width - 2 * kPadding);

    m_content = UIView::create();
    m_content->setBackgroundColor(dark ? UIColor::colorWithWhite(0.17, 1) : UIColor::colorWithWhite(0.97, 1));
    m_content->layer()->setCornerRadius(14);
    m_content->setClipsToBounds(true);

    double y = 0;
    // The header, with padding above and below, exists only when there is a title, message or
    // field. Without one, the first button starts at y 0.
    if (m_title || m_message || !m_textFields.empty()) {
        y = addTexts(*m_content, kPadding, inner, textColor,
            { { &m_title, UIFont::systemFontOfSize(17, UIFontWeightSemibold) }, { &m_message, UIFont::systemFontOfSize(13) } });
        for (const auto& textField : m_textFields) {
            y += 8;
            textField->setFrame(CGRectMake(kPadding, y, inner, kTextFieldHeight));
            textField->setBackgroundColor(dark ? UIColor::colorWithWhite(0.1, 1) : UIColor::whiteColor());
            textField->setTextColor(textColor);
            m_content->addSubview(textField);
            y += kTextFieldHeight;
        }
        y += kPadding;
    }
    const double buttonHeight = sheet ? kSheetButtonHeight : kAlertButtonHeight;
    for (const auto& action : m_actions) {
        // Every row gets a hairline above it, including the first, which separates it from the
        // header.
        auto separator = UIView::create(CGRectMake(0, y, width, 0.5));
        separator->setBackgroundColor(UIColor::colorWithWhite(0.5, 0.5));
        m_content->addSubview(separator);
        const UIColor color = action->style() == UIAlertActionStyle::Destructive ? kSystemRed : buttonColor;
        // Cancel differs only in weight; its colour is the same as a default action's.
        const UIFontWeight weight = action->style() == UIAlertActionStyle::Cancel ? UIFontWeightSemibold : UIFontWeightRegular;
        double textX = kPadding;
        if (const auto& image = action->image()) {
            // Each side of the icon is capped at 20 on its own, so a 40×10 image gets a 20×10
            // frame, centred vertically in the row.
            const CGSize size = CGSizeMake(std::min(image->size().width, kIconSize), std::min(image->size().height, kIconSize));
            auto icon = UIView::create(CGRectMake(kPadding, y + (buttonHeight - size.height) / 2, size.width, size.height));
            icon->layer()->setContents(image->CGImage());
            icon->layer()->setContentsScale(image->scale());
            m_content->addSubview(icon);
            // The text always moves by the full icon slot (20 + 12), even for a smaller icon, so
            // titles with icons line up.
            textX += kIconSize + 12;
        }
        // Centres the title in the row; for an alert (44 − 22) / 2 = 11 below the row's top.
        const double labelY = y + (buttonHeight - kTitleHeight) / 2;
        m_content->addSubview(UILabel::create(CGRectMake(textX, labelY, std::max(0.0, width - textX - kPadding), kTitleHeight),
            action->title().value_or(""), UIFont::systemFontOfSize(sheet ? 20 : 17, weight), color, textAlignment(action->titleTextAlignment())));
        y += buttonHeight;
    }

    // Taller than the screen, the box keeps to the screen and clips the rest.
    const double height = std::min(y, std::max(0.0, bounds.size.height - 2 * kScreenMargin));
    // Centred by default; a 270-wide alert on a 390-wide screen starts at x 60.
    CGRect frame = CGRectMake((bounds.size.width - width) / 2, (bounds.size.height - height) / 2, width, height);
    if (popover) {
        // No arrow: the popover stands centred on its anchor, inside the screen.
        const CGRect anchor = m_popover->sourceView()->convertRect(m_popover->sourceRect(), view);
        // Example: anchor midpoint 380, width 304, screen 390 gives 228, clamped to 390 − 304 =
        // 86, so the box stays on screen.
        frame.origin.x = std::clamp(CGRectGetMidX(anchor) - width / 2, 0.0, std::max(0.0, bounds.size.width - width));
        frame.origin.y = std::clamp(CGRectGetMidY(anchor) - height / 2, 0.0, std::max(0.0, bounds.size.height - height));
        // A popover leaves the screen undimmed.
        view->setBackgroundColor(UIColor::clearColor());
    } else if (sheet) {
        // A sheet sits kSheetMargin above the bottom edge. Its x stays centred, which with its
        // width leaves 8 on each side.
        frame.origin.y = bounds.size.height - kSheetMargin - height;
    }
    m_content->setFrame(frame);
    view->addSubview(m_content);
}
