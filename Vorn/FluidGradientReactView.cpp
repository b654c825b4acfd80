/*
 * Bridges prop values onto the declarative fluid gradient. The setters turn props into colours on
 * the shared Props model, and the hosted FluidGradientUiView observes that model. init embeds the
 * lazily built controller's view, pinned to every side, and subscribes to the app's background and
 * foreground notifications. Each event that can change whether the gradient should move calls
 * updateSpeed, which writes speed 1 or 0 into the model.
 */
#include "Vorn/FluidGradientReactView.h"

#include "framework/ColorConverter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/WeakBind.h"
#include "platform/uikit/UIApplication.h"

#include <cmath>

namespace {

// Keeps, in order, only the elements ColorConverter turns into a colour; e.g. three elements of
// which one is no colour give two colours, and an empty array gives none.
std::vector<Color> colorsFrom(const Value::Array& values)
{
    std::vector<Color> colors;
    for (const auto& value : values) {
        if (auto color = ColorConverter::color(value))
            colors.emplace_back(*color);
    }
    return colors;
}

} // namespace

std::shared_ptr<FluidGradientReactView> FluidGradientReactView::create(CGRect frame)
{
    return adopt(new FluidGradientReactView(frame));
}

FluidGradientReactView::FluidGradientReactView(CGRect frame)
    : UIView(frame)
    // The gradient of a view made in the background must not run until the app comes back.
    , m_isInForeground(UIApplication::sharedApplication()->applicationState() != UIApplicationState::Background)
{
}

void FluidGradientReactView::init()
{
    // viewController() builds the root view and controller on first use; asking for its view loads
    // it, and its viewDidLoad embeds the hosted gradient.
    const auto controllerView = viewController()->view();
    addSubview(controllerView);
    controllerView->setTranslatesAutoresizingMaskIntoConstraints(false);
    NSLayoutConstraint::activateConstraints({
        controllerView->heightAnchor().constraintEqualToAnchor(heightAnchor()),
        controllerView->widthAnchor().constraintEqualToAnchor(widthAnchor()),
        controllerView->leadingAnchor().constraintEqualToAnchor(leadingAnchor()),
        controllerView->trailingAnchor().constraintEqualToAnchor(trailingAnchor()),
        controllerView->topAnchor().constraintEqualToAnchor(topAnchor()),
        controllerView->bottomAnchor().constraintEqualToAnchor(bottomAnchor()),
    });

    // Both observers get only a weak reference to this view; they are registered under self(),
    // which the destructor's removeObserver(this) unregisters.
    auto weakSelf = std::weak_ptr(std::static_pointer_cast<FluidGradientReactView>(self()));
    auto& center = NSNotificationCenter::defaultCenter();
    center.addObserver(self(), UIApplicationDidEnterBackgroundNotification, nullptr,
        weakBind(weakSelf, [](FluidGradientReactView& view, const NSNotification&) { view.onDidEnterBackground(); }));
    center.addObserver(self(), UIApplicationWillEnterForegroundNotification, nullptr,
        weakBind(weakSelf, [](FluidGradientReactView& view, const NSNotification&) { view.onWillEnterForeground(); }));
}

FluidGradientReactView::~FluidGradientReactView()
{
    NSNotificationCenter::defaultCenter().removeObserver(this);
}

// Built once and cached; the root view observes the shared m_props, so every later write to
// m_props reaches the hosted gradient.
const FluidGradientUiView& FluidGradientReactView::pow()
{
    if (!m_pow)
        m_pow = FluidGradientUiView { ObservedObject(m_props) };
    return *m_pow;
}

// Created on first call around pow(), so the controller and this view share one model; later calls
// return the same controller.
const std::shared_ptr<ViewController<FluidGradientUiView>>& FluidGradientReactView::viewController()
{
    if (!m_viewController)
        m_viewController = ViewController<FluidGradientUiView>::create(pow());
    return m_viewController;
}

// Both flags take the same value, but updateSpeed reads only m_desiredIsActive.
void FluidGradientReactView::setIsActive(std::optional<bool> isActive)
{
    m_isActive = isActive.value_or(true);
    m_desiredIsActive = m_isActive;
    updateSpeed();
}

// The raw array is kept as given, while only a present array replaces the model's colours. Each
// assignment publishes a change even when the colours are equal.
void FluidGradientReactView::setBlobs(std::optional<Value::Array> blobs)
{
    m_blobs = std::move(blobs);
    if (m_blobs)
        m_props->blobs = colorsFrom(*m_blobs);
}

void FluidGradientReactView::setHighlights(std::optional<Value::Array> highlights)
{
    m_highlights = std::move(highlights);
    if (m_highlights)
        m_props->highlights = colorsFrom(*m_highlights);
}

void FluidGradientReactView::didMoveToWindow()
{
    UIView::didMoveToWindow();
    // A null window stops the gradient; reattaching lets it run again if the other conditions
    // hold.
    m_hasWindowAttachment = window() != nullptr;
    updateSpeed();
}

void FluidGradientReactView::onDidEnterBackground()
{
    m_isInForeground = false;
    updateSpeed();
}

void FluidGradientReactView::onWillEnterForeground()
{
    m_isInForeground = true;
    updateSpeed();
}

// Hidden and alpha are read only here, so changing them later has no effect until one of the
// events calls this again. Example: foreground, in a window and visible, but isActive false, gives
// speed 0.
void FluidGradientReactView::updateSpeed()
{
    // A NaN alpha fails the comparison and so counts as transparent.
    const bool running = m_desiredIsActive && m_isInForeground && m_hasWindowAttachment && !isHidden() && alpha() > kTransparentAlpha;
    m_props->speed = running ? 1.0 : 0.0;
}
