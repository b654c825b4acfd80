/*
 * Animates a soft gradient of radial blobs that drift to random places, sizes and opacities.
 * FluidGradientView stacks a base layer under a highlight layer, which uses overlay blending when
 * that filter exists, and holds one BlobLayer per colour. Each blob records when it next moves. A
 * single non-repeating timer fires at the earliest of those times, moves the due blobs and arms
 * the next timer. The chain stops when the speed pauses it or the app enters the background.
 * FluidGradient wraps the view through a Coordinator, which forwards prop changes and returns the
 * view's smaller side as the blur base.
 */
#include "Vorn/FluidGradient.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SystemRandomNumberGenerator.h"
#include "platform/foundation/WeakBind.h"
#include "platform/graphics/CIFilter.h"
#include "platform/quartzcore/CABase.h"
#include "platform/uikit/UIApplication.h"

#include <algorithm>
#include <cmath>

namespace {

// A blob moves again 0.8 to 1.2 moves' lengths after a move began, so moves overlap.
constexpr double kEarliestNextMove = 0.8;
constexpr double kLatestNextMove = 1.2;
// In seconds: an overdue or nearly due blob still waits this long, so the timer never gets a zero
// or negative interval.
constexpr double kMinimumTimerInterval = 0.01;
// With the colours solid, solid, clear, a blob is opaque out to 90% of its radius and fades out
// over the last tenth.
const std::vector<double> kBlobLocations = { 0, 0.9, 1 };

double draw(double low, double high)
{
    return SystemRandomNumberGenerator::shared().uniformDouble(low, high, SystemRandomNumberGenerator::Bounds::Closed);
}

// At speed 2 a move lasts 0.5 s, and the next one starts 0.4 to 0.6 s after it began.
double nextMoveDelay(double speed)
{
    return draw(kEarliestNextMove / speed, kLatestNextMove / speed);
}

// The end point is the centre shifted by the size; for a radial gradient it sets the ellipse's
// extent on each axis.
CGPoint offset(CGPoint point, CGSize size)
{
    return { point.x + size.width, point.y + size.height };
}

} // namespace

std::shared_ptr<ResizableLayer> ResizableLayer::create()
{
    return std::shared_ptr<ResizableLayer>(new ResizableLayer);
}

void ResizableLayer::layoutSublayers()
{
    CALayer::layoutSublayers();
    // Every sublayer is kept at the container's full bounds, so a blob's unit coordinates span the
    // whole view.
    for (const auto& sublayer : sublayers())
        sublayer->setFrame(bounds());
}

std::shared_ptr<BlobLayer> BlobLayer::create(const Color& color)
{
    std::shared_ptr<BlobLayer> blob(new BlobLayer);
    blob->setType(Type::Radial);
    blob->setColor(color);
    const CGPoint centre = blob->newPosition();
    blob->setStartPoint(centre);
    blob->setEndPoint(offset(centre, blob->newSize()));
    return blob;
}

void BlobLayer::setColor(const Color& color)
{
    const RGBAColor solid = color.uiColor().CGColor();
    RGBAColor clear = solid;
    clear.alpha = 0;
    setColors({ solid, solid, clear });
    setLocations(kBlobLocations);
}

CGPoint BlobLayer::newPosition() const
{
    const double x = draw(0, 1);
    return { x, draw(0, 1) };
}

CGSize BlobLayer::newSize() const
{
    // Width is 0.15 to 0.75 of the layer. Height is the width times the width-to-height ratio (at
    // least 1) times 0.25 to 1.75. A 300 by 100 frame gives ratio 3, so width 0.2 gives height
    // 0.15 to 1.05; a 100 by 300 frame uses ratio 1.
    const double width = draw(0.15, 0.75);
    const CGRect frame = this->frame();
    const double quotient = frame.size.width / frame.size.height;
    // A zero-sized frame gives no number and a frame without height an
    // infinite one; either way the blob keeps the proportions of a square.
    const double aspect = std::isfinite(quotient) ? std::max(quotient, 1.0) : 1.0;
    return { width, width * aspect * draw(0.25, 1.75) };
}

void BlobLayer::animate(double speed)
{
    // A zero, negative or NaN speed leaves the blob as it is.
    if (!(speed > 0))
        return;
    removeAllAnimations();
    const auto source = presentationLayer();
    const auto& from = static_cast<const BlobLayer&>(*source);
    // A move lasts 1/speed seconds, so speed 0.5 gives 2 s.
    const double duration = 1 / speed;
    const auto timing = CAMediaTimingFunction::named(CAMediaTimingFunction::Name::EaseInEaseOut);
    auto makeAnimation = [&](const char* keyPath, AnimationValue fromValue, AnimationValue toValue) {
        auto animation = CABasicAnimation::create(keyPath);
        animation->setFromValue(fromValue);
        animation->setToValue(toValue);
        animation->setDuration(duration);
        animation->setTimingFunction(timing);
        animation->setRemovedOnCompletion(false);
        animation->setFillMode(CAAnimation::FillMode::Forwards);
        return animation;
    };

    const CGPoint centre = newPosition();
    const CGPoint end = offset(centre, newSize());
    auto startAnimation = makeAnimation("startPoint", from.startPoint(), centre);
    auto endAnimation = makeAnimation("endPoint", from.endPoint(), end);
    // The model values take the targets too. When the next move removes these animations, the
    // blob's values are already where this move left them.
    setStartPoint(centre);
    setEndPoint(end);

    // Drawn from 0.5 to 1, so no blob fades out entirely.
    const float opacity = SystemRandomNumberGenerator::shared().uniformFloat(0.5f, 1.0f, SystemRandomNumberGenerator::Bounds::Closed);
    auto opacityAnimation = makeAnimation("opacity", from.opacity(), double(opacity));
    setOpacity(opacity);

    addAnimation(opacityAnimation, "opacity");
    addAnimation(startAnimation, "startPoint");
    addAnimation(endAnimation, "endPoint");
}

std::shared_ptr<CALayer> BlobLayer::presentationLayer() const
{
    // A copy is never due: nextAnimationTime stays 0.
    std::shared_ptr<BlobLayer> copy(new BlobLayer);
    presentInto(*copy);
    return copy;
}

std::shared_ptr<FluidGradientView> FluidGradientView::create(const std::vector<Color>& blobs, const std::vector<Color>& highlights, double speed)
{
    return adopt(new FluidGradientView(blobs, highlights, speed));
}

FluidGradientView::FluidGradientView(const std::vector<Color>& blobs, const std::vector<Color>& highlights, double speed)
    : UIView(CGRectZero)
    , m_speed(speed)
{
    if (auto filter = CIFilter::filterWithName("CIOverlayBlendMode"))
        m_highlightLayer->setCompositingFilter(filter->name());
    // The highlight layer is added second and so draws above the base blobs.
    layer()->addSublayer(m_baseLayer);
    layer()->addSublayer(m_highlightLayer);
    create(blobs, *m_baseLayer);
    create(highlights, *m_highlightLayer);
}

void FluidGradientView::init()
{
    // Both observers are bound weakly, so notifications never keep the view alive. The first
    // schedule starts from here.
    auto weakSelf = std::weak_ptr(std::static_pointer_cast<FluidGradientView>(self()));
    auto& center = NSNotificationCenter::defaultCenter();
    center.addObserver(self(), UIApplicationDidEnterBackgroundNotification, nullptr,
        weakBind(weakSelf, [](FluidGradientView& view, const NSNotification&) { view.handleDidEnterBackground(); }));
    center.addObserver(self(), UIApplicationWillEnterForegroundNotification, nullptr,
        weakBind(weakSelf, [](FluidGradientView& view, const NSNotification&) { view.handleWillEnterForeground(); }));
    update(m_speed);
}

FluidGradientView::~FluidGradientView()
{
    invalidateTimer();
    NSNotificationCenter::defaultCenter().removeObserver(this);
}

void FluidGradientView::create(const std::vector<Color>& colors, CALayer& layer)
{
    // A copy of the list, so removals do not shift indices. With 5 sublayers and 2 colours, 3 are
    // removed and 2 are recoloured. With 2 sublayers and 5 colours, 2 are recoloured and 3 are
    // added.
    const auto existing = layer.sublayers();
    for (size_t i = colors.size(); i < existing.size(); ++i)
        existing[i]->removeFromSuperlayer();
    for (size_t i = 0; i < colors.size(); ++i) {
        // Existing blobs keep their place, size and schedule; only their colour changes.
        if (i >= existing.size())
            layer.addSublayer(BlobLayer::create(colors[i]));
        else if (auto* blob = dynamic_cast<BlobLayer*>(existing[i].get()))
            blob->setColor(colors[i]);
    }
}

bool FluidGradientView::isRunning() const
{
    // A speed so small that the latest next move lies beyond any finite time
    // (or one that is not finite itself) cannot schedule anything: paused.
    return m_speed > 0 && std::isfinite(m_speed) && std::isfinite(kLatestNextMove / m_speed);
}

void FluidGradientView::update(double speed)
{
    m_speed = speed;
    // The old timer is always cancelled first: speed 0 stops the chain, and a new speed
    // reschedules from now.
    invalidateTimer();
    if (!isRunning())
        return;
    // Blobs already due, including ones never scheduled, get a fresh random delay instead of all
    // moving at the first firing.
    postponeDueBlobs();
    scheduleNextTimer();
}

std::vector<std::shared_ptr<BlobLayer>> FluidGradientView::allBlobLayers() const
{
    std::vector<std::shared_ptr<BlobLayer>> blobs;
    for (const auto* container : { m_baseLayer.get(), m_highlightLayer.get() }) {
        for (const auto& sublayer : container->sublayers()) {
            if (auto blob = std::dynamic_pointer_cast<BlobLayer>(sublayer))
                blobs.push_back(std::move(blob));
        }
    }
    return blobs;
}

void FluidGradientView::postponeDueBlobs()
{
    if (!isRunning())
        return;
    const double now = CACurrentMediaTime();
    for (const auto& blob : allBlobLayers()) {
        if (blob->nextAnimationTime() <= now)
            blob->setNextAnimationTime(now + nextMoveDelay(m_speed));
    }
}

void FluidGradientView::scheduleNextTimer()
{
    const auto blobs = allBlobLayers();
    if (!isRunning() || blobs.empty())
        return;
    const double now = CACurrentMediaTime();
    const auto earliest = std::min_element(blobs.begin(), blobs.end(),
        [](const auto& a, const auto& b) { return a->nextAnimationTime() < b->nextAnimationTime(); });
    double interval = (*earliest)->nextAnimationTime() - now;
    if (interval <= kMinimumTimerInterval)
        interval = kMinimumTimerInterval;
    // The foreground handler and a speed change may both arm a timer; a
    // replaced timer left running would start a second chain of moves.
    invalidateTimer();
    auto weakSelf = std::weak_ptr(std::static_pointer_cast<FluidGradientView>(self()));
    // Each firing moves the due blobs and arms the next timer itself. The weak binding lets the
    // view go while a timer is pending.
    m_scheduledTimer = NSTimer::scheduledTimer(interval, NSTimer::Repeats::No, weakBind(weakSelf, [](FluidGradientView& view, NSTimer&) {
        view.animateDueBlobs();
        view.scheduleNextTimer();
    }));
    // Common modes keep the timer firing while the run loop tracks touches, such as during
    // scrolling.
    RunLoop::main().addTimer(m_scheduledTimer, RunLoop::Mode::Common);
}

void FluidGradientView::animateDueBlobs()
{
    if (!isRunning())
        return;
    const double now = CACurrentMediaTime();
    for (const auto& blob : allBlobLayers()) {
        if (blob->nextAnimationTime() > now)
            continue;
        blob->animate(m_speed);
        blob->setNextAnimationTime(now + nextMoveDelay(m_speed));
    }
}

void FluidGradientView::invalidateTimer()
{
    if (auto timer = std::exchange(m_scheduledTimer, nullptr))
        timer->invalidate();
}

void FluidGradientView::handleDidEnterBackground()
{
    invalidateTimer();
}

void FluidGradientView::handleWillEnterForeground()
{
    if (!isRunning())
        return;
    // Blobs that came due in the background get new delays rather than all moving at once.
    postponeDueBlobs();
    scheduleNextTimer();
}

void FluidGradientView::layoutSubviews()
{
    UIView::layoutSubviews();
    m_baseLayer->setFrame(bounds());
    m_highlightLayer->setFrame(bounds());
    // Reports the frame's smaller side, for example 200 for a 300 by 200 view; FluidGradient's
    // body raises it to m_blur for the blur radius.
    if (auto delegate = m_delegate.lock())
        delegate->updateBlur(std::min(frame().size.height, frame().size.width));
}

FluidGradient::FluidGradient(std::vector<Color> blobs, std::vector<Color> highlights, double speed, double blur)
    : m_blobs(std::move(blobs))
    , m_highlights(std::move(highlights))
    , m_speed(speed)
    , m_blur(blur)
{
}

ModifiedContent<FluidGradient::Representable> FluidGradient::body() const
{
    // For example, a reported size of 200 with m_blur 0.75 gives 200^0.75, about 53, before the
    // cap.
    const double radius = std::min(std::pow(m_blurValue.get(), m_blur), kMaxBlurRadius);
    return ModifiedContent(Representable { m_blobs, m_highlights, m_speed, m_blurValue.binding() })
        .blur(radius)
        .accessibilityHidden(true)
        .clipped();
}

std::shared_ptr<FluidGradient::Coordinator> FluidGradient::Coordinator::create(
    std::vector<Color> blobs, std::vector<Color> highlights, double speed, Binding<double> blurValue)
{
    std::shared_ptr<Coordinator> coordinator(new Coordinator(std::move(blobs), std::move(highlights), speed, std::move(blurValue)));
    // Set once a shared pointer owns the coordinator. The view locks it from a weak pointer, so
    // the coordinator owns the view and not the reverse.
    coordinator->m_view->setDelegate(coordinator);
    return coordinator;
}

// The view is built from the members, not the moved-from arguments. Members initialise in
// declaration order, so m_view must stay declared after m_blobs, m_highlights and m_speed.
FluidGradient::Coordinator::Coordinator(std::vector<Color> blobs, std::vector<Color> highlights, double speed, Binding<double> blurValue)
    : m_blobs(std::move(blobs))
    , m_highlights(std::move(highlights))
    , m_speed(speed)
    , m_blurValue(std::move(blurValue))
    , m_view(FluidGradientView::create(m_blobs, m_highlights, m_speed))
{
}

void FluidGradient::Coordinator::update(const std::vector<Color>& blobs, const std::vector<Color>& highlights)
{
    // Unchanged colours do nothing. A change rebuilds both layers and restarts scheduling, so
    // added blobs get a time.
    if (blobs == m_blobs && highlights == m_highlights)
        return;
    m_blobs = blobs;
    m_highlights = highlights;
    m_view->create(m_blobs, *m_view->baseLayer());
    m_view->create(m_highlights, *m_view->highlightLayer());
    m_view->update(m_speed);
}

void FluidGradient::Coordinator::update(double speed)
{
    if (speed == m_speed)
        return;
    m_speed = speed;
    m_view->update(speed);
}

void FluidGradient::Coordinator::updateBlur(double size)
{
    // Writes the binding that body reads, so a layout change re-renders with a new blur radius.
    m_blurValue.set(size);
}

std::shared_ptr<FluidGradient::Coordinator> FluidGradient::Representable::makeCoordinator() const
{
    // The coordinator builds the view, so makeUIView only returns it and every update passes
    // through the coordinator's change checks.
    return Coordinator::create(blobs, highlights, speed, blurValue);
}

std::shared_ptr<FluidGradientView> FluidGradient::Representable::makeUIView(const Context& context) const
{
    return context.coordinator->view();
}

void FluidGradient::Representable::updateUIView(FluidGradientView&, const Context& context) const
{
    context.coordinator->update(blobs, highlights);
    context.coordinator->update(speed);
}
