/*
 * Evaluates animations onto a set of animated layer values. applyAt turns a local time and the
 * fill mode into a progress in 0...1, passes it through the timing function and calls the
 * subclass's apply. Basic animations derive two ends from from/to/by and interpolate; keyframe
 * animations find the gap that holds the progress; groups replay their children on the group's own
 * time line. Every result goes through AnimatedValues::set, which rejects unknown paths,
 * mismatched types and non-finite values and records which keys were written.
 */
#include "platform/quartzcore/CAAnimation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace {

// The order must match kKeyPaths, because keyOf turns a position in that array into a Key, and
// each Key is also a bit number in AnimatedValues::touched; KeyCount stands for "unknown".
enum Key : unsigned { Position, Bounds, Opacity, Transform, Scale, BackgroundColor, StartPoint, EndPoint, KeyCount };

constexpr std::array<std::string_view, KeyCount> kKeyPaths = { "position", "bounds", "opacity", "transform",
    "transform.scale", "backgroundColor", "startPoint", "endPoint" };

// Exact, case-sensitive match, for example "transform.scale" is at position 4 and so gives Scale.
std::optional<Key> keyOf(const std::string& keyPath)
{
    auto found = std::find(kKeyPaths.begin(), kKeyPaths.end(), keyPath);
    if (found == kKeyPaths.end())
        return std::nullopt;
    return static_cast<Key>(found - kKeyPaths.begin());
}

// lerp(10, 20, 0.25) is 12.5; t outside 0...1 extrapolates.
double lerp(double a, double b, double t) { return a + (b - a) * t; }

// Applies op to each double component pairwise; there is one overload per AnimationValue
// alternative, so the visit lambdas below can call combine on any of them.
CGPoint combine(CGPoint a, CGPoint b, auto op) { return { op(a.x, b.x), op(a.y, b.y) }; }
CGRect combine(CGRect a, CGRect b, auto op)
{
    return { combine(a.origin, b.origin, op), { op(a.size.width, b.size.width), op(a.size.height, b.size.height) } };
}
RGBAColor combine(RGBAColor a, RGBAColor b, auto op)
{
    return { op(a.red, b.red), op(a.green, b.green), op(a.blue, b.blue), op(a.alpha, b.alpha) };
}
// Transforms go component by component, which is exact for translations and
// scales and an approximation for rotations.
CATransform3D combine(const CATransform3D& a, const CATransform3D& b, auto op)
{
    CATransform3D result;
    // Walks the sixteen matrix entries as one array starting at m11, so they must sit
    // consecutively from m11 in memory.
    const auto* x = &a.m11;
    const auto* y = &b.m11;
    auto* out = &result.m11;
    for (int i = 0; i < 16; ++i)
        out[i] = op(x[i], y[i]);
    return result;
}
double combine(double a, double b, auto op) { return op(a, b); }

// Null when the two are of different types.
std::optional<AnimationValue> interpolate(const AnimationValue& from, const AnimationValue& to, double t)
{
    // A double paired with a CGPoint, for example, gives nullopt.
    if (from.index() != to.index())
        return std::nullopt;
    return std::visit(
        [&](const auto& a) -> AnimationValue {
            using T = std::decay_t<decltype(a)>;
            // Opacity 0 to 1 at t = 0.3 gives 0.3; a point (0, 0) to (100, 50) at t = 0.5 gives
            // (50, 25).
            return combine(a, std::get<T>(to), [t](double x, double y) { return lerp(x, y, t); });
        },
        from);
}

std::optional<AnimationValue> add(const AnimationValue& value, const AnimationValue& by)
{
    if (value.index() != by.index())
        return std::nullopt;
    return std::visit(
        [&](const auto& a) -> AnimationValue {
            using T = std::decay_t<decltype(a)>;
            // Transforms are concatenated, not summed entry by entry, so "by" a translation moves
            // the value instead of adding two identity diagonals.
            if constexpr (std::is_same_v<T, CATransform3D>)
                return CATransform3DConcat(a, std::get<T>(by));
            else
                return combine(a, std::get<T>(by), [](double x, double y) { return x + y; });
        },
        value);
}

// The inverse of add; CABasicAnimation uses it to find the start when only by and to are set.
std::optional<AnimationValue> subtract(const AnimationValue& value, const AnimationValue& by)
{
    if (value.index() != by.index())
        return std::nullopt;
    return std::visit(
        [&](const auto& a) -> AnimationValue {
            using T = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<T, CATransform3D>)
                return CATransform3DConcat(a, CATransform3DInvert(std::get<T>(by)));
            else
                return combine(a, std::get<T>(by), [](double x, double y) { return x - y; });
        },
        value);
}

bool isFinite(const AnimationValue& value)
{
    bool finite = true;
    // combine is used only to visit every component; the lambda records whether each is finite and
    // the combined result is discarded.
    std::visit([&](const auto& a) { combine(a, a, [&](double x, double) { finite = finite && std::isfinite(x); return x; }); },
        value);
    return finite;
}

double secondsOrZero(double seconds)
{
    // A duration of -2, NaN or infinity becomes 0, which means "the default"; 0.5 stays 0.5.
    return isFiniteNonNegative(seconds) ? seconds : 0;
}

CGPoint pointOnCubic(CGPoint p0, CGPoint c1, CGPoint c2, CGPoint p3, double t)
{
    // Cubic Bezier weights: t = 0 gives p0, t = 1 gives p3, and t = 0.5 weighs the four points
    // 1/8, 3/8, 3/8 and 1/8.
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return { a * p0.x + b * c1.x + c * c2.x + d * p3.x, a * p0.y + b * c1.y + c * c2.y + d * p3.y };
}

} // namespace

AnimationPath& AnimationPath::moveTo(CGPoint point)
{
    // Returns the path so that calls chain, as in path.moveTo(a).lineTo(b).
    elements.push_back({ Element::Kind::Move, point });
    return *this;
}

AnimationPath& AnimationPath::lineTo(CGPoint point)
{
    elements.push_back({ Element::Kind::Line, point });
    return *this;
}

AnimationPath& AnimationPath::curveTo(CGPoint end, CGPoint control1, CGPoint control2)
{
    elements.push_back({ Element::Kind::Cubic, end, control1, control2 });
    return *this;
}

std::optional<AnimationValue> AnimatedValues::get(const std::string& keyPath) const
{
    // An unknown path maps to KeyCount and falls through to nullopt, so get is empty only for an
    // unknown key path.
    switch (auto key = keyOf(keyPath); key.value_or(KeyCount)) {
    case Position:
        return position;
    case Bounds:
        return bounds;
    case Opacity:
        return opacity;
    case Transform:
        return transform;
    case Scale:
        return scale;
    case BackgroundColor:
        // No colour shows as clear, so a colour can fade in from nothing.
        return backgroundColor.value_or(RGBAColor { 0, 0, 0, 0 });
    case StartPoint:
        return startPoint;
    case EndPoint:
        return endPoint;
    case KeyCount:
        break;
    }
    return std::nullopt;
}

void AnimatedValues::set(const std::string& keyPath, const AnimationValue& value)
{
    const auto key = keyOf(keyPath);
    // Refused before anything is written, so a bad value leaves every field and the touched mask
    // unchanged.
    if (!key || !isFinite(value))
        return;
    const auto current = get(keyPath);
    // current always holds a value here because the key is known; only its alternative is
    // compared.
    if (current->index() != value.index())
        return;
    switch (*key) {
    case Position:
        position = std::get<CGPoint>(value);
        break;
    case Bounds:
        bounds = std::get<CGRect>(value);
        break;
    case Opacity:
        opacity = std::get<double>(value);
        break;
    case Transform:
        transform = std::get<CATransform3D>(value);
        break;
    case Scale:
        scale = std::get<double>(value);
        break;
    case BackgroundColor:
        backgroundColor = std::get<RGBAColor>(value);
        break;
    case StartPoint:
        startPoint = std::get<CGPoint>(value);
        break;
    case EndPoint:
        endPoint = std::get<CGPoint>(value);
        break;
    case KeyCount:
        return;
    }
    // Opacity is Key 2, so setting it sets bit 4 of touched.
    touched |= 1u << *key;
}

bool AnimatedValues::isSet(const std::string& keyPath) const
{
    const auto key = keyOf(keyPath);
    return key && (touched & (1u << *key));
}

void CAAnimation::setDuration(double seconds)
{
    m_duration = secondsOrZero(seconds);
}

void CAAnimation::setBeginTime(double seconds)
{
    // Unlike the duration, a negative begin time is kept; only a non-finite one becomes 0.
    m_beginTime = std::isfinite(seconds) ? seconds : 0;
}

void CAAnimation::applyAt(double localTime, double duration, AnimatedValues& values) const
{
    // With duration 2, a local time of 0.5 gives progress 0.25; a time of 3 gives 1 only with
    // Forwards or Both fill and writes nothing otherwise; a time before 0 gives 0 only with
    // Backwards or Both.
    double progress = 0;
    if (localTime < 0) {
        if (m_fillMode != FillMode::Backwards && m_fillMode != FillMode::Both)
            return;
    } else if (localTime > duration) {
        if (m_fillMode != FillMode::Forwards && m_fillMode != FillMode::Both)
            return;
        progress = 1;
    } else {
        // A zero duration jumps straight to the end value.
        progress = duration > 0 ? localTime / duration : 1;
    }
    // The timing function runs after the fill decision, so a filled end also passes through it.
    apply(m_timingFunction ? m_timingFunction->evaluate(progress) : progress, duration, values);
}

CABasicAnimation::CABasicAnimation(std::string keyPath)
    : CAPropertyAnimation(std::move(keyPath))
{
}

std::shared_ptr<CABasicAnimation> CABasicAnimation::create(std::string keyPath)
{
    return std::make_shared<CABasicAnimation>(std::move(keyPath));
}

std::shared_ptr<CAAnimation> CABasicAnimation::copy() const
{
    return std::make_shared<CABasicAnimation>(*this);
}

void CABasicAnimation::apply(double progress, double, AnimatedValues& values) const
{
    // The current value, which is the model value or what animations applied earlier made of it,
    // so the order in which animations are applied matters; it is empty only for an unknown key
    // path.
    const auto underneath = values.get(keyPath());
    if (!underneath)
        return;
    std::optional<AnimationValue> from, to;
    // Pairs take precedence over single values: from 0 and by 5 go from 0 to 5; by 5 and to 10 go
    // from 5 to 10; from, to and by together ignore by.
    if (m_from && m_to) {
        from = m_from, to = m_to;
    } else if (m_from && m_by) {
        from = m_from, to = add(*m_from, *m_by);
    } else if (m_by && m_to) {
        from = subtract(*m_to, *m_by), to = m_to;
    } else if (m_from) {
        from = m_from, to = underneath;
    } else if (m_to) {
        from = underneath, to = m_to;
    } else if (m_by) {
        from = underneath, to = add(*underneath, *m_by);
    }
    // Nothing set, or an add or subtract across different types, leaves an end empty and nothing
    // is written.
    if (!from || !to)
        return;
    if (auto value = interpolate(*from, *to, progress))
        values.set(keyPath(), *value);
}

CAKeyframeAnimation::CAKeyframeAnimation(std::string keyPath)
    : CAPropertyAnimation(std::move(keyPath))
{
}

std::shared_ptr<CAKeyframeAnimation> CAKeyframeAnimation::create(std::string keyPath)
{
    return std::make_shared<CAKeyframeAnimation>(std::move(keyPath));
}

std::shared_ptr<CAAnimation> CAKeyframeAnimation::copy() const
{
    return std::make_shared<CAKeyframeAnimation>(*this);
}

size_t CAKeyframeAnimation::keyframeCount() const
{
    // A path, when set, takes the place of the values.
    return m_path ? m_path->elements.size() : m_values.size();
}

AnimationValue CAKeyframeAnimation::keyframe(size_t index) const
{
    // A path keyframe is the element's end as a CGPoint, so set accepts it only on a key path that
    // holds a CGPoint.
    return m_path ? AnimationValue(m_path->elements[index].end) : m_values[index];
}

std::vector<double> CAKeyframeAnimation::effectiveKeyTimes(size_t count) const
{
    const bool discrete = m_calculationMode == CalculationMode::Discrete;
    // is_sorted accepts equal neighbours, and the range check also rejects NaN, since every
    // comparison with NaN is false.
    const bool countFits = m_keyTimes.size() == count || (discrete && m_keyTimes.size() == count + 1);
    const bool rises = std::is_sorted(m_keyTimes.begin(), m_keyTimes.end());
    const bool finite = std::all_of(m_keyTimes.begin(), m_keyTimes.end(), [](double t) { return t >= 0 && t <= 1; });
    if (countFits && rises && finite)
        return m_keyTimes;
    // Evenly: the first value at 0 and the last at 1, or (discrete) each
    // value an equal share of the time.
    std::vector<double> even;
    // Linear with 3 values gives 0, 0.5 and 1; discrete with 4 gives 0, 0.25, 0.5 and 0.75; a
    // single linear value gets 0.
    const size_t gaps = discrete ? count : count - 1;
    for (size_t i = 0; i < count; ++i)
        even.push_back(gaps == 0 ? 0 : static_cast<double>(i) / static_cast<double>(gaps));
    return even;
}

std::optional<AnimationValue> CAKeyframeAnimation::valueBetween(size_t index, double fraction) const
{
    if (!m_path)
        return interpolate(m_values[index], m_values[index + 1], fraction);
    const CGPoint start = m_path->elements[index].end;
    const auto& element = m_path->elements[index + 1];
    switch (element.kind) {
    // A move jumps to its end for the whole gap instead of travelling.
    case AnimationPath::Element::Kind::Move:
        return element.end;
    case AnimationPath::Element::Kind::Line:
        return combine(start, element.end, [fraction](double a, double b) { return lerp(a, b, fraction); });
    case AnimationPath::Element::Kind::Cubic:
        return pointOnCubic(start, element.control1, element.control2, element.end, fraction);
    }
    // Reached only for a kind value outside the three listed.
    return std::nullopt;
}

void CAKeyframeAnimation::apply(double progress, double, AnimatedValues& values) const
{
    const size_t count = keyframeCount();
    if (count == 0)
        return;
    const auto times = effectiveKeyTimes(count);
    // The last key time at or before the progress.
    const auto after = std::upper_bound(times.begin(), times.end(), progress);
    // With times 0, 0.5 and 1, progress 0.7 gives index 1 and progress 1 gives index 2; the min
    // keeps the index below count when discrete mode has count + 1 key times.
    const size_t index = after == times.begin() ? 0 : std::min<size_t>(after - times.begin() - 1, count - 1);
    // Holds a single keyframe in discrete mode, at the last keyframe, or exactly on a key time.
    if (m_calculationMode == CalculationMode::Discrete || index + 1 >= count || progress <= times[index]) {
        values.set(keyPath(), keyframe(index));
        return;
    }
    const double span = times[index + 1] - times[index];
    // With times 0.5 and 1, progress 0.7 gives fraction 0.4; two equal key times give a zero span,
    // which jumps to the later value.
    double fraction = span > 0 ? (progress - times[index]) / span : 1;
    // Per-gap timing functions apply only when there is exactly one per gap.
    if (m_timingFunctions.size() == count - 1)
        fraction = m_timingFunctions[index].evaluate(fraction);
    if (auto value = valueBetween(index, fraction))
        values.set(keyPath(), *value);
}

std::shared_ptr<CAAnimationGroup> CAAnimationGroup::create()
{
    return std::make_shared<CAAnimationGroup>();
}

CAAnimationGroup::CAAnimationGroup(const CAAnimationGroup& other)
    : CAAnimation(other)
{
    // Deep, so that changing a child after the group was added changes nothing on screen.
    for (const auto& animation : other.m_animations)
        m_animations.push_back(animation->copy());
}

std::shared_ptr<CAAnimation> CAAnimationGroup::copy() const
{
    return std::make_shared<CAAnimationGroup>(*this);
}

void CAAnimationGroup::setAnimations(std::vector<std::shared_ptr<CAAnimation>> animations)
{
    // Nulls are dropped here so apply can dereference every child.
    std::erase(animations, nullptr);
    m_animations = std::move(animations);
}

void CAAnimationGroup::apply(double progress, double duration, AnimatedValues& values) const
{
    // With a group duration of 4 and progress 0.5, groupTime is 2, so a child with begin time 1
    // and no duration of its own runs applyAt(1, 4). progress already went through the group's
    // timing function, so children see warped time. Later children overwrite earlier ones on the
    // same key path.
    const double groupTime = progress * duration;
    for (const auto& animation : m_animations) {
        const double childDuration = animation->duration() > 0 ? animation->duration() : duration;
        animation->applyAt(groupTime - animation->beginTime(), childDuration, values);
    }
}
