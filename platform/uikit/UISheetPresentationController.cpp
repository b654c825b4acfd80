/*
 * Implements sheet detents and the sheet controller that resolves them into a height and lays out
 * the presented view. UIViewController calls presentationWillBegin and dismissalDidEnd, which
 * attach and detach the window and the dimming view. UIWindow calls containerDidLayout after each
 * layout. layout resolves every detent against the container height less the top inset and gap. It
 * then picks the selected detent and decides dimming, and touches views only while a window is
 * attached. Settings set through the setters take effect at the next layout, which animateChanges,
 * presentation, a window resize or a simulated drag triggers.
 */
#include "platform/uikit/UISheetPresentationController.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Fatal.h"
#include "platform/foundation/OperatingSystemVersion.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>
#include <cmath>

namespace {

void requireCustomDetents(const char* what)
{
    // Below version 16 the custom-detent entry points stop the program rather than return a value.
    if (!OperatingSystemVersion::isAtLeast(16))
        fatal(std::string(what) + " is available on iOS 16 or later");
}

// The area a sheet lays out in: its window, or before presentation the key
// window, or the screen.
CGRect containerBounds(const std::shared_ptr<UIWindow>& window)
{
    if (window)
        return window->bounds();
    // The key window is used only when the application has one; otherwise the screen's bounds.
    if (auto application = UIApplication::sharedApplication(); auto key = application->keyWindow())
        return key->bounds();
    return UIScreen::mainScreen()->bounds();
}

double topInset()
{
    return Settings::shared().safeAreaInsetTop;
}

} // namespace

UISheetPresentationControllerDetent::UISheetPresentationControllerDetent(Kind kind, std::string identifier, Resolver resolver)
    : m_kind(kind)
    , m_identifier(std::move(identifier))
    , m_resolver(std::move(resolver))
{
}

std::shared_ptr<UISheetPresentationControllerDetent> UISheetPresentationControllerDetent::mediumDetent()
{
    return std::shared_ptr<UISheetPresentationControllerDetent>(
        new UISheetPresentationControllerDetent(Kind::Medium, UISheetPresentationControllerDetentIdentifierMedium, nullptr));
}

std::shared_ptr<UISheetPresentationControllerDetent> UISheetPresentationControllerDetent::largeDetent()
{
    return std::shared_ptr<UISheetPresentationControllerDetent>(
        new UISheetPresentationControllerDetent(Kind::Large, UISheetPresentationControllerDetentIdentifierLarge, nullptr));
}

std::shared_ptr<UISheetPresentationControllerDetent> UISheetPresentationControllerDetent::customDetentWithIdentifier(std::string identifier, Resolver resolver)
{
    requireCustomDetents("UISheetPresentationControllerDetent::customDetentWithIdentifier");
    if (!resolver)
        fatal("UISheetPresentationControllerDetent::customDetentWithIdentifier needs a resolver");
    return std::shared_ptr<UISheetPresentationControllerDetent>(
        new UISheetPresentationControllerDetent(Kind::Custom, std::move(identifier), std::move(resolver)));
}

bool UISheetPresentationControllerDetent::isEqual(const UISheetPresentationControllerDetent& other) const
{
    // A custom detent equals only the same object, even against another with the same identifier;
    // medium equals medium whatever their identifiers.
    if (m_kind == Kind::Custom || other.m_kind == Kind::Custom)
        return this == &other;
    return m_kind == other.m_kind;
}

double UISheetPresentationControllerDetent::resolvedValueInContext(const UISheetPresentationControllerDetentResolutionContext& context) const
{
    // The public call checks the version; layout calls resolve directly, so system detents resolve
    // below version 16 too.
    requireCustomDetents("UISheetPresentationControllerDetent::resolvedValueInContext");
    return resolve(context);
}

double UISheetPresentationControllerDetent::resolve(const UISheetPresentationControllerDetentResolutionContext& context) const
{
    const double maximum = context.maximumDetentValue();
    switch (m_kind) {
    case Kind::Medium:
        return maximum / 2;
    case Kind::Large:
        return maximum;
    case Kind::Custom:
        break;
    }
    const double value = m_resolver(context);
    // With a maximum of 787, a resolver returning 900 gives 787, -5 gives 0 and NaN gives 0.
    return std::isnan(value) ? 0 : std::clamp(value, 0.0, maximum);
}

std::shared_ptr<UISheetPresentationController> UISheetPresentationController::create(const std::shared_ptr<UIViewController>& presentedViewController)
{
    assertMainThread("UISheetPresentationController::create");
    return std::shared_ptr<UISheetPresentationController>(new UISheetPresentationController(presentedViewController));
}

UISheetPresentationController::UISheetPresentationController(const std::shared_ptr<UIViewController>& presentedViewController)
    : m_presentedViewController(presentedViewController)
{
}

UISheetPresentationController::~UISheetPresentationController()
{
    if (m_dimmingView)
        m_dimmingView->removeFromSuperview();
}

std::shared_ptr<UIWindow> UISheetPresentationController::container() const
{
    return m_container.lock();
}

void UISheetPresentationController::animateChanges(const std::function<void()>& changes)
{
    assertMainThread("UISheetPresentationController::animateChanges");
    // Holding a reference keeps this controller alive through layout even if the block drops the
    // last other one.
    auto self = shared_from_this(); // the block may drop the last other reference
    if (changes)
        changes();
    layout();
}

bool UISheetPresentationController::dimsBackground() const
{
    return m_dimsBackground;
}

void UISheetPresentationController::layout()
{
    auto presented = presentedViewController();
    // Without a presented controller nothing is resolved, and the current detent and height keep
    // their old values.
    if (!presented)
        return;
    const auto window = container();
    const CGRect area = containerBounds(window);
    // A container 844 high with a top inset of 47 gives 844 - 47 - 10 = 787; a container shorter
    // than inset plus gap gives 0.
    const UISheetPresentationControllerDetentResolutionContext context(std::max(0.0, area.size.height - topInset() - kTopGap));
    // Resolvers may call back into app code; keep the list they run over.
    const DetentList detents = m_detents;

    std::vector<double> values;
    values.reserve(detents.size());
    for (const auto& detent : detents)
        values.push_back(detent->resolve(context));
    // Finds the first detent whose identifier matches, so duplicates beyond it are never chosen.
    auto indexOf = [&](const std::optional<std::string>& identifier) -> std::optional<size_t> {
        if (!identifier)
            return std::nullopt;
        for (size_t i = 0; i < detents.size(); ++i) {
            if (detents[i]->identifier() == *identifier)
                return i;
        }
        return std::nullopt;
    };

    // With no detents the sheet rests at the maximum height under the large identifier.
    double height = context.maximumDetentValue();
    m_currentDetentIdentifier = UISheetPresentationControllerDetentIdentifierLarge;
    if (!detents.empty()) {
        auto selected = indexOf(m_selectedDetentIdentifier);
        if (!selected)
            selected = static_cast<size_t>(std::min_element(values.begin(), values.end()) - values.begin());
        height = values[*selected];
        m_currentDetentIdentifier = detents[*selected]->identifier();
    }
    m_currentHeight = height;

    // The system's own detents set the threshold when the list lacks them.
    std::optional<double> undimmedLimit;
    // A listed detent sets the limit by its resolved value; medium or large identifiers not in the
    // list use the system heights. Any other unlisted identifier leaves no limit, so the
    // background never dims.
    if (auto undimmed = indexOf(m_largestUndimmedDetentIdentifier))
        undimmedLimit = values[*undimmed];
    else if (m_largestUndimmedDetentIdentifier == UISheetPresentationControllerDetentIdentifierLarge)
        undimmedLimit = context.maximumDetentValue();
    else if (m_largestUndimmedDetentIdentifier == UISheetPresentationControllerDetentIdentifierMedium)
        undimmedLimit = context.maximumDetentValue() / 2;
    // With no largest undimmed identifier every height dims. With medium and a maximum of 787 the
    // limit is 393.5, so a 787 sheet dims and a 393.5 one does not.
    m_dimsBackground = !m_largestUndimmedDetentIdentifier || (undimmedLimit && height > *undimmedLimit);

    // Before presentation or after dismissal, layout stops here with only the resolved values
    // updated.
    if (!window)
        return;
    // The size is recorded so containerDidLayout can skip layouts that leave it unchanged.
    m_containerSize = area.size;
    auto view = presented->view();
    // For a 390 x 844 window and height 393.5 the frame starts at y 450.5 and spans the full
    // width.
    view->setFrame(CGRectMake(0, area.size.height - height, area.size.width, height));
    view->layer()->setCornerRadius(m_preferredCornerRadius.value_or(kDefaultCornerRadius));
    view->setClipsToBounds(true);
    if (m_dimmingView) {
        m_dimmingView->setFrame(area);
        m_dimmingView->setHidden(!m_dimsBackground);
    }
}

void UISheetPresentationController::presentationWillBegin(const std::shared_ptr<UIWindow>& window)
{
    m_container = window;
    // The dimming view is made once and reused across presentations; the destructor and dismissal
    // remove it from its window.
    if (!m_dimmingView) {
        m_dimmingView = UIView::create();
        m_dimmingView->setBackgroundColor(UIColor::colorWithWhite(0, kDimmingAlpha));
    }
    window->addSubview(m_dimmingView);
    // Layout runs after the dimming view is in the window, so it gets the window's frame and its
    // hidden state at once.
    layout();
}

void UISheetPresentationController::dismissalDidEnd()
{
    // With the container gone, later layouts only resolve detents and leave the views as they are.
    m_container.reset();
    if (m_dimmingView)
        m_dimmingView->removeFromSuperview();
}

void UISheetPresentationController::containerDidLayout(UIWindow& window)
{
    auto current = container();
    // Layouts of other windows, or of this one at an unchanged size, are ignored.
    if (current.get() != &window || CGSizeEqualToSize(window.bounds().size, m_containerSize))
        return;
    layout();
}

void UISheetPresentationController::simulateUserDragToDetent(const std::string& identifier)
{
    assertMainThread("UISheetPresentationController::simulateUserDragToDetent");
    // Keeps this controller alive while the delegate runs, in case the delegate drops the last
    // other reference.
    auto self = shared_from_this();
    if (!container())
        return;
    // An identifier naming no detent is ignored without a layout or a delegate call.
    const bool known = std::any_of(m_detents.begin(), m_detents.end(), [&](const auto& detent) { return detent->identifier() == identifier; });
    if (!known)
        return;
    m_selectedDetentIdentifier = identifier;
    layout();
    if (auto delegate = this->delegate())
        delegate->sheetPresentationControllerDidChangeSelectedDetentIdentifier(*this);
}

void UISheetPresentationController::simulateUserSwipeDown()
{
    assertMainThread("UISheetPresentationController::simulateUserSwipeDown");
    auto presented = presentedViewController();
    // A controller not presented in a window, modal in presentation or mid-transition ignores the
    // swipe.
    if (!presented || !container() || presented->isModalInPresentation() || presented->isBeingPresented() || presented->isBeingDismissed())
        return;
    presented->dismissViewControllerAnimated(true);
}
