/*
 * Animates a gradient layer. On each display-link frame, step measures the time since the previous
 * frame, advances the axis angle and any colour fade, and then show writes the colours and the
 * start and end points to the layer. The setters store their input as given, and all of them
 * except setSpeed redraw at once. Values are limited only where they are used: advanceTurn drops
 * non-finite steps, swayOf clamps the noise, and colorAt handles empty and one-colour lists. The
 * display link exists only while the view is in a window and calls back through a weak reference.
 * Leaving a window clears the last timestamp.
 */
#include "platform/tintmere/TintmereGradientView.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/WeakBind.h"
#include "platform/quartzcore/CADisplayLink.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Mixes each channel linearly, alpha included. Fraction 0 gives from and 1 gives to; red and blue
// at 0.5 give (0.5, 0, 0.5, 1).
RGBAColor mix(const RGBAColor& from, const RGBAColor& to, double fraction)
{
    const auto along = [fraction](double a, double b) { return a + (b - a) * fraction; };
    return { along(from.red, to.red), along(from.green, to.green), along(from.blue, to.blue), along(from.alpha, to.alpha) };
}

// The colour of an evenly spaced gradient through `colors` at `position`
// (0...1): clear without colours, the one colour throughout with one.
RGBAColor colorAt(const std::vector<RGBAColor>& colors, double position)
{
    if (colors.empty())
        return { 0, 0, 0, 0 };
    // With three colours, last is 2. Position 0.75 scales to 1.5, which gives index 1 and mixes
    // colors[1] and colors[2] half and half. Position 1 lands on last and returns it directly, so
    // index + 1 never runs past the end.
    const size_t last = colors.size() - 1;
    const double scaled = position * static_cast<double>(last);
    const size_t index = std::min(static_cast<size_t>(scaled), last);
    if (index == last)
        return colors[last];
    return mix(colors[index], colors[index + 1], scaled - static_cast<double>(index));
}

double swayOf(double noise)
{
    // NaN would pass through clamp unchanged, so it becomes 0 first. Values below 0 become 0, and
    // values above 1, infinity included, become 1.
    return std::isnan(noise) ? 0 : std::clamp(noise, 0.0, 1.0);
}

} // namespace

std::shared_ptr<TintmereGradientView> TintmereGradientView::create()
{
    return adopt(new TintmereGradientView());
}

// The view is backed by a CAGradientLayer, which gradientLayer casts its layer back to.
TintmereGradientView::TintmereGradientView()
    : UIView(CGRectZero, CAGradientLayer::create())
{
}

TintmereGradientView::~TintmereGradientView()
{
    // A view freed while still in a window still has its link, and invalidating it stops further
    // frames.
    if (m_displayLink)
        m_displayLink->invalidate();
}

std::shared_ptr<CAGradientLayer> TintmereGradientView::gradientLayer() const
{
    return std::static_pointer_cast<CAGradientLayer>(layer());
}

void TintmereGradientView::setSpeed(double speed)
{
    assertMainThread("TintmereGradientView::setSpeed");
    // There is no redraw here, because speed only matters at the next step.
    m_speed = speed;
}

void TintmereGradientView::setNoise(double noise)
{
    assertMainThread("TintmereGradientView::setNoise");
    m_noise = noise;
    show();
}

void TintmereGradientView::setColors(std::vector<UIColor> colors, Transition transition, Repeat repeat)
{
    assertMainThread("TintmereGradientView::setColors");
    m_lastColorSetting = ColorSetting { colors, transition, repeat };
    ++m_colorSettingCount;
    // An animated change takes the colours the layer holds now, which may themselves be mid-fade,
    // as the fade's start. A change without animation drops any fade in progress.
    if (transition == Transition::Animated)
        m_fade = Fade { gradientLayer()->colors() };
    else
        m_fade.reset();
    m_colors = std::move(colors);
    m_repeat = repeat;
    // Clearing the count gives Repeat::Off one more full turn from wherever the axis stands.
    m_turned = 0;
    show();
}

void TintmereGradientView::didMoveToWindow()
{
    UIView::didMoveToWindow();
    if (!window()) {
        stopMoving();
        return;
    }
    // A view moved straight from one window to another keeps its running link rather than getting
    // a second one.
    if (m_displayLink)
        return;
    // The callback holds the view weakly, so the link alone does not keep a released view alive.
    auto weakSelf = std::weak_ptr(std::static_pointer_cast<TintmereGradientView>(self()));
    m_displayLink = CADisplayLink::create(weakBind(weakSelf, [](TintmereGradientView& view, CADisplayLink& link) { view.step(link.timestamp()); }));
    m_displayLink->addToRunLoop();
}

void TintmereGradientView::stopMoving()
{
    if (m_displayLink)
        m_displayLink->invalidate();
    m_displayLink = nullptr;
    // Time out of a window does not count.
    m_lastTimestamp.reset();
}

void TintmereGradientView::step(double timestamp)
{
    // The first frame after starting or returning has no previous timestamp and counts as 0
    // seconds.
    const double seconds = m_lastTimestamp ? timestamp - *m_lastTimestamp : 0;
    m_lastTimestamp = timestamp;
    advanceTurn(seconds);
    if (m_fade) {
        m_fade->elapsed += seconds;
        // After 0.8 s of frames the fade ends, and shownColors returns the target list as it is.
        if (m_fade->elapsed >= kTransitionSeconds)
            m_fade.reset();
    }
    show();
}

void TintmereGradientView::advanceTurn(double seconds)
{
    // At speed 1, a 1/60 s frame advances 0.05/60 turns. A NaN or infinite speed gives a
    // non-finite step, which is dropped so the angle stays where it is.
    double turns = seconds * kTurnsPerSecond * m_speed;
    if (!std::isfinite(turns))
        return;
    if (m_repeat == Repeat::Off) {
        // The step is capped so that the total, counted in either direction, reaches one turn at
        // most. For example, with 0.9 already turned, a 0.3 step is cut to 0.1, and later steps to
        // 0.
        const double left = std::max(0.0, 1 - m_turned);
        turns = std::clamp(turns, -left, left);
        m_turned += std::abs(turns);
    }
    // fmod keeps the sign, so a negative speed turns the angle back and the angle stays within
    // (-1, 1).
    m_turn = std::fmod(m_turn + turns, 1.0);
}

std::vector<RGBAColor> TintmereGradientView::shownColors() const
{
    std::vector<RGBAColor> target;
    for (const auto& color : m_colors)
        target.push_back(color.CGColor());
    // Outside a fade the list is the colours as given, so its length matches m_colors, zero
    // included.
    if (!m_fade)
        return target;
    std::vector<RGBAColor> colors;
    // During a fade, both lists are sampled at 16 evenly spaced positions and mixed by progress.
    // Lists of different lengths therefore blend stop by stop, and an empty list samples as clear.
    const double progress = std::min(m_fade->elapsed / kTransitionSeconds, 1.0);
    for (int stop = 0; stop < kTransitionStops; ++stop) {
        const double position = static_cast<double>(stop) / (kTransitionStops - 1);
        colors.push_back(mix(colorAt(m_fade->from, position), colorAt(target, position), progress));
    }
    return colors;
}

void TintmereGradientView::show()
{
    const auto layer = gradientLayer();
    layer->setColors(shownColors());
    // Reach is half a unit along the angle, so start and end lie a unit apart about the centre.
    // The centre drifts by up to kSway times the clamped noise. At turn 0 with no noise, start is
    // (0, 0.5) and end is (1, 0.5), a left-to-right gradient.
    const double angle = 2 * std::numbers::pi * m_turn;
    const double sway = kSway * swayOf(m_noise);
    const CGPoint centre { 0.5 + sway * std::sin(2 * angle), 0.5 + sway * std::cos(3 * angle) };
    const CGPoint reach { 0.5 * std::cos(angle), 0.5 * std::sin(angle) };
    layer->setStartPoint({ centre.x - reach.x, centre.y - reach.y });
    layer->setEndPoint({ centre.x + reach.x, centre.y + reach.y });
}
