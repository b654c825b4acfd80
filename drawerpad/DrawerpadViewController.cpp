/*
 * Presents the sheet's content over a blur and shapes it through the sheet presentation
 * controller: configureDetents turns the configured size entries into detents, selects one and
 * hands back what it resolved to, while applyDimming sets where the background starts to dim.
 * Detent resolvers write each detent's position and height into `m_detentValues` under its
 * identifier; configureDetents and the selection callback read that map, so it is cleared before
 * every rebuild. Once the view loads, keyboard notifications rebuild the detents with number
 * entries lowered and tell the delegate. View lifecycle calls are forwarded to the delegate, and
 * the outside-tap recognizer lives on the presenting view from appearance until disappearance or
 * destruction.
 */
#include "drawerpad/DrawerpadViewController.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/OperatingSystemVersion.h"
#include "platform/foundation/WeakBind.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIView.h"

#include <algorithm>
#include <utility>

std::shared_ptr<DrawerpadViewController> DrawerpadViewController::create()
{
    assertMainThread("DrawerpadViewController::create");
    return adopt(new DrawerpadViewController);
}

DrawerpadViewController::DrawerpadViewController()
    : m_blurView(UIVisualEffectView::create())
{
}

void DrawerpadViewController::init()
{
    // Lets the blur follow the controller's view when it resizes, after viewDidLoad gives it the
    // starting frame.
    m_blurView->setAutoresizingMask(UIViewAutoresizing::FlexibleWidth | UIViewAutoresizing::FlexibleHeight);
}

DrawerpadViewController::~DrawerpadViewController()
{
    // Ends the keyboard observation that viewDidLoad registered under this controller and takes
    // any tap recognizer off the presenting view.
    NSNotificationCenter::defaultCenter().removeObserver(this);
    removeOutsideTapRecognizer();
}

void DrawerpadViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    auto view = this->view();
    m_blurView->setFrame(view->bounds());
    view->setAutoresizingMask(UIViewAutoresizing::FlexibleWidth | UIViewAutoresizing::FlexibleHeight);
    // Index 0 keeps the blur behind every subview added later, such as the sheet view's container.
    view->insertSubview(m_blurView, 0);

    auto self = std::static_pointer_cast<DrawerpadViewController>(shared_from_this());
    // The notification blocks hold the controller weakly, so a block that fires after the
    // controller is gone does nothing.
    std::weak_ptr<DrawerpadViewController> weak = self;
    auto& center = NSNotificationCenter::defaultCenter();
    center.addObserver(self, UIKeyboardWillShowNotification, nullptr, [weak](const NSNotification& notification) {
        if (auto controller = weak.lock())
            controller->keyboardWillShow(notification);
    });
    center.addObserver(self, UIKeyboardWillHideNotification, nullptr, [weak](const NSNotification&) {
        if (auto controller = weak.lock())
            controller->keyboardWillHide();
    });
}

void DrawerpadViewController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    if (auto delegate = this->delegate())
        delegate->sheetWillAppear();
}

void DrawerpadViewController::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    // Installed only once the sheet is up, when the presenting controller and its view are known.
    installOutsideTapRecognizer();
}

void DrawerpadViewController::viewDidDisappear(bool animated)
{
    UIViewController::viewDidDisappear(animated);
    removeOutsideTapRecognizer();
    if (auto delegate = this->delegate())
        delegate->sheetDidDisappear();
}

void DrawerpadViewController::viewDidLayoutSubviews()
{
    UIViewController::viewDidLayoutSubviews();
    auto view = this->view();
    // Only width changes are reported; since the stored width starts at 0, the first layout with a
    // non-zero width reports, e.g. 390 then 844 after rotation, and later layouts at 844 return
    // here.
    if (view->frame().size.width == m_lastViewWidth)
        return;
    if (auto delegate = this->delegate())
        delegate->sheetWidthDidChange(view->bounds().size.width);
    m_lastViewWidth = view->frame().size.width;
}

UISheetPresentationController::DetentList DrawerpadViewController::makeDetents(const Value::Array& sizes)
{
    const std::weak_ptr<DrawerpadViewController> weak = std::static_pointer_cast<DrawerpadViewController>(shared_from_this());
    // Every detent gets the configured content plus footer height, whatever its kind.
    const double contentAndFooter = m_configuration.contentHeight + m_configuration.footerHeight;
    UISheetPresentationController::DetentList detents;
    for (size_t position = 0; position < sizes.size(); ++position) {
        const int index = static_cast<int>(position);
        // Each resolver records its entry's position with the height it resolved to, e.g. sizes
        // ["medium", 300] resolving entry 1 to 300 stores SizeInfo {1, 300} under that detent's
        // identifier.
        detents.push_back(makeDetent(sizes[position], contentAndFooter, m_configuration.maxHeight, [weak, index](const std::string& identifier, double height) {
            if (auto controller = weak.lock())
                controller->m_detentValues[identifier] = SizeInfo { index, height };
        }));
    }
    return detents;
}

void DrawerpadViewController::configureDetents(int index, const std::function<void(const SizeInfo&)>& completion)
{
    assertMainThread("DrawerpadViewController::configureDetents");
    auto self = shared_from_this();
    // Read before the sheet changes, as the fallback height.
    const double height = view()->bounds().size.height;
    auto sheet = sheetPresentationController();
    // Without a sheet presentation controller nothing is configured; the completion still runs,
    // with the index and current view height.
    if (!sheet) {
        if (completion)
            completion(SizeInfo { index, height });
        return;
    }
    // Cleared so a value recorded for an earlier sizes list can never answer for this one; the
    // resolvers refill it.
    m_detentValues.clear();
    const auto detents = makeDetents(m_configuration.sizes);

    // An index that is negative or past the last entry selects the medium detent.
    std::string identifier = UISheetPresentationControllerDetentIdentifierMedium;
    if (index >= 0 && static_cast<size_t>(index) < detents.size()) {
        const auto& detent = detents[static_cast<size_t>(index)];
        // Below iOS 16 only a large detent is matched; any other entry selects medium, so sizes
        // ["small", "large"] with index 0 selects medium there.
        if (OperatingSystemVersion::isAtLeast(16))
            identifier = detent->identifier();
        else if (detent->isEqual(*Detent::largeDetent()))
            identifier = UISheetPresentationControllerDetentIdentifierLarge;
    }
    // All settings change in one animated block.
    sheet->animateChanges([&] {
        sheet->setDetents(detents);
        sheet->setPrefersEdgeAttachedInCompactHeight(true);
        sheet->setPrefersGrabberVisible(m_configuration.grabber);
        sheet->setPreferredCornerRadius(m_configuration.cornerRadius);
        // Set on every configuration so selection changes by dragging reach
        // sheetPresentationControllerDidChangeSelectedDetentIdentifier.
        sheet->setDelegate(std::static_pointer_cast<DrawerpadViewController>(self));
        applyDimming(*sheet);
        sheet->setSelectedDetentIdentifier(identifier);
    });
    if (!completion)
        return;
    // The resolvers have run by now; an identifier with no recorded value falls back to (index,
    // view height).
    auto recorded = m_detentValues.find(identifier);
    completion(recorded != m_detentValues.end() ? recorded->second : SizeInfo { index, height });
}

void DrawerpadViewController::applyDimming(UISheetPresentationController& sheet) const
{
    const auto& config = m_configuration;
    // Dimmed with index 0: no detent is undimmed, so the background dims at every detent.
    if (config.dimmed && config.dimmedIndex == 0) {
        sheet.setLargestUndimmedDetentIdentifier(std::nullopt);
        return;
    }
    // Below iOS 16 the large detent stays the largest undimmed one, whatever the index.
    sheet.setLargestUndimmedDetentIdentifier(UISheetPresentationControllerDetentIdentifierLarge);
    if (!OperatingSystemVersion::isAtLeast(16))
        return;
    const auto& detents = sheet.detents();
    if (config.dimmed && config.dimmedIndex) {
        // Compared without sign, so a negative index never is in range.
        const auto undimmed = static_cast<size_t>(static_cast<long long>(*config.dimmedIndex) - 1);
        if (undimmed < detents.size())
            sheet.setLargestUndimmedDetentIdentifier(detents[undimmed]->identifier());
        return;
    }
    // Not dimmed, or dimmed with no index: the last detent is undimmed, so no detent dims.
    if (!detents.empty())
        sheet.setLargestUndimmedDetentIdentifier(detents.back()->identifier());
}

UIBlurEffectStyle DrawerpadViewController::tintBlurStyle(const std::string& name)
{
    static const std::map<std::string, UIBlurEffectStyle> styles = {
        { "default", UIBlurEffectStyle::Regular },
        { "extraLight", UIBlurEffectStyle::ExtraLight },
        { "light", UIBlurEffectStyle::Light },
        { "regular", UIBlurEffectStyle::Regular },
        { "dark", UIBlurEffectStyle::Dark },
        { "prominent", UIBlurEffectStyle::Prominent },
        { "systemUltraThinMaterial", UIBlurEffectStyle::SystemUltraThinMaterial },
        { "systemThinMaterial", UIBlurEffectStyle::SystemThinMaterial },
        { "systemMaterial", UIBlurEffectStyle::SystemMaterial },
        { "systemThickMaterial", UIBlurEffectStyle::SystemThickMaterial },
        { "systemChromeMaterial", UIBlurEffectStyle::SystemChromeMaterial },
        { "systemUltraThinMaterialLight", UIBlurEffectStyle::SystemUltraThinMaterialLight },
        { "systemThinMaterialLight", UIBlurEffectStyle::SystemThinMaterialLight },
        { "systemMaterialLight", UIBlurEffectStyle::SystemMaterialLight },
        { "systemThickMaterialLight", UIBlurEffectStyle::SystemThickMaterialLight },
        { "systemChromeMaterialLight", UIBlurEffectStyle::SystemChromeMaterialLight },
        { "systemUltraThinMaterialDark", UIBlurEffectStyle::SystemUltraThinMaterialDark },
        { "systemThinMaterialDark", UIBlurEffectStyle::SystemThinMaterialDark },
        { "systemMaterialDark", UIBlurEffectStyle::SystemMaterialDark },
        { "systemThickMaterialDark", UIBlurEffectStyle::SystemThickMaterialDark },
        { "systemChromeMaterialDark", UIBlurEffectStyle::SystemChromeMaterialDark },
    };
    auto found = styles.find(name);
    // A tint name not in the table gives the light style.
    return found != styles.end() ? found->second : UIBlurEffectStyle::Light;
}

void DrawerpadViewController::sheetPresentationControllerDidChangeSelectedDetentIdentifier(UISheetPresentationController& sheet)
{
    const auto& selected = sheet.selectedDetentIdentifier();
    // Nothing is reported for a selection cleared or with no recorded value.
    if (!selected)
        return;
    auto recorded = m_detentValues.find(*selected);
    if (recorded == m_detentValues.end())
        return;
    if (auto delegate = this->delegate())
        delegate->sheetSizeDidChange(recorded->second);
}

void DrawerpadViewController::keyboardWillShow(const NSNotification& notification)
{
    const auto endFrame = UIKeyboardFrameEnd(notification);
    if (!endFrame)
        return;
    auto sheet = sheetPresentationController();
    // No sheet: the detents stay and the delegate is not told.
    if (!sheet)
        return;
    auto self = shared_from_this();
    Value::Array adapted;
    for (const auto& size : m_configuration.sizes)
        adapted.push_back(size.isNumber() ? Value(std::max(size.asNumber() - kKeyboardDetentLift, 0.0)) : size);
    m_detentValues.clear();
    const auto detents = makeDetents(adapted);
    sheet->animateChanges([&] {
        sheet->setDetents(detents);
        // The selection is cleared along with the lowered detents.
        sheet->setSelectedDetentIdentifier(std::nullopt);
    });
    if (auto delegate = this->delegate())
        delegate->keyboardWillAppear(endFrame->size.height);
}

void DrawerpadViewController::keyboardWillHide()
{
    auto sheet = sheetPresentationController();
    if (!sheet)
        return;
    auto self = shared_from_this();
    m_detentValues.clear();
    // Restores detents from the unlowered sizes; the selection is left to the sheet.
    const auto detents = makeDetents(m_configuration.sizes);
    sheet->animateChanges([&] { sheet->setDetents(detents); });
    if (auto delegate = this->delegate())
        delegate->keyboardWillDisappear();
}

void DrawerpadViewController::installOutsideTapRecognizer()
{
    auto presenting = presentingViewController();
    auto presentingView = presenting ? presenting->viewIfLoaded() : nullptr;
    // Nothing is installed when there is no presenting controller or its view is not loaded.
    if (!presentingView)
        return;
    // Keeps at most one recognizer installed.
    removeOutsideTapRecognizer();
    m_tapGestureRecognizer = UITapGestureRecognizer::create();
    m_tapGestureRecognizer->addTarget(std::static_pointer_cast<DrawerpadViewController>(shared_from_this()), &DrawerpadViewController::handleTapOutside);
    // The presenting view still gets every tap.
    m_tapGestureRecognizer->setCancelsTouchesInView(false);
    presentingView->addGestureRecognizer(m_tapGestureRecognizer);
}

void DrawerpadViewController::removeOutsideTapRecognizer()
{
    // From the view it was added to: the presenting controller may have changed since.
    if (!m_tapGestureRecognizer)
        return;
    if (auto view = m_tapGestureRecognizer->view())
        view->removeGestureRecognizer(m_tapGestureRecognizer);
    m_tapGestureRecognizer.reset();
}

void DrawerpadViewController::handleTapOutside(UIGestureRecognizer& recognizer)
{
    // A dimmed sheet ignores taps outside it.
    if (m_configuration.dimmed)
        return;
    auto view = this->view();
    // Taps that land inside the sheet's own view do not dismiss.
    if (CGRectContainsPoint(view->bounds(), recognizer.locationInView(view)))
        return;
    dismissWithPresented();
}

void DrawerpadViewController::dismissWithPresented()
{
    auto presenter = presentingViewController();
    // Not presented, or already going down: nothing.
    if (!presenter || isBeingDismissed())
        return;
    if (isInTransitionWithPresented()) {
        // One wait at a time, however many dismissals are asked for meanwhile.
        if (std::exchange(m_dismissalWaiting, true))
            return;
        DispatchQueue::main()->after(kTransitionDuration, weakBind(std::static_pointer_cast<DrawerpadViewController>(shared_from_this()),
                                                              [](DrawerpadViewController& controller) {
                                                                  // Cleared before retrying, so a transition still
                                                                  // running can schedule one more wait.
                                                                  controller.m_dismissalWaiting = false;
                                                                  controller.dismissWithPresented();
                                                              }));
        return;
    }
    // Asking the presenter to dismiss takes down this sheet and anything it presents.
    presenter->dismissViewControllerAnimated(true);
}

bool DrawerpadViewController::isInTransitionWithPresented()
{
    // Walks from this controller through each presented controller above it; any one coming up or
    // going down counts.
    for (auto controller = self(); controller; controller = controller->presentedViewController()) {
        if (controller->isBeingPresented() || controller->isBeingDismissed())
            return true;
    }
    return false;
}
