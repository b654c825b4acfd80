#pragma once

#include "platform/foundation/Time.h"
#include "platform/graphics/Geometry.h"
#include "platform/quartzcore/CAMediaTimingFunction.h"
#include "platform/quartzcore/CATransform3D.h"
#include "platform/graphics/RGBAColor.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The value of an animatable key path: "opacity" and "transform.scale" take a
// double, "position", "startPoint" and "endPoint" a CGPoint, "bounds" a
// CGRect, "transform" a CATransform3D and "backgroundColor" an RGBAColor.
using AnimationValue = std::variant<double, CGPoint, CGRect, CATransform3D, RGBAColor>;

// A path for a keyframe animation to move a point along: a move, then lines
// and cubic curves, each from where the one before ended. Every element's end
// is a keyframe.
struct AnimationPath {
    struct Element {
        enum class Kind { Move, Line, Cubic };
        Kind kind;
        CGPoint end;
        CGPoint control1 {}, control2 {};
    };
    std::vector<Element> elements;

    AnimationPath& moveTo(CGPoint point);
    AnimationPath& lineTo(CGPoint point);
    AnimationPath& curveTo(CGPoint end, CGPoint control1, CGPoint control2);
};

// The values of a layer's animatable key paths while animations are applied
// to them, and which of them an animation has set. "transform.scale" is kept
// apart and multiplied into the transform when the frame is done.
struct AnimatedValues {
    CGPoint position;
    CGRect bounds;
    double opacity = 1;
    CATransform3D transform;
    double scale = 1;
    std::optional<RGBAColor> backgroundColor;
    // A gradient layer's; other layers carry them unused.
    CGPoint startPoint { 0.5, 0 };
    CGPoint endPoint { 0.5, 1 };
    unsigned touched = 0;

    std::optional<AnimationValue> get(const std::string& keyPath) const;
    // Refuses (leaving everything as it was) an unknown key path, a value of
    // another type, and a value with a component that is not finite, so a bad
    // value from a caller never reaches the screen.
    void set(const std::string& keyPath, const AnimationValue& value);
    bool isSet(const std::string& keyPath) const;
};

class CAAnimation;

// Hears when an added animation starts and stops; `finished` is false when it
// was removed before its end. As on the platform, the animation holds its
// delegate strongly.
class CAAnimationDelegate {
public:
    virtual ~CAAnimationDelegate() = default;
    virtual void animationDidStart(CAAnimation&) { }
    virtual void animationDidStop(CAAnimation&, bool /* finished */) { }
};

// Timing shared by every animation. Seconds come in as the platform takes
// them; a duration or begin time that is negative or not finite is taken as
// 0. A duration of 0 means "the default": the current transaction's duration
// when added to a layer, the group's duration inside a group. A begin time of
// 0 means "when added"; otherwise it is media time (inside a group: seconds
// from the group's start).
class CAAnimation {
public:
    enum class FillMode { Removed, Forwards, Backwards, Both };

    virtual ~CAAnimation() = default;
    virtual std::shared_ptr<CAAnimation> copy() const = 0;

    double duration() const { return m_duration; }
    void setDuration(double seconds);
    double beginTime() const { return m_beginTime; }
    void setBeginTime(double seconds);
    const std::optional<CAMediaTimingFunction>& timingFunction() const { return m_timingFunction; }
    void setTimingFunction(std::optional<CAMediaTimingFunction> function) { m_timingFunction = function; }
    FillMode fillMode() const { return m_fillMode; }
    void setFillMode(FillMode mode) { m_fillMode = mode; }
    bool isRemovedOnCompletion() const { return m_removedOnCompletion; }
    void setRemovedOnCompletion(bool removed) { m_removedOnCompletion = removed; }
    const std::shared_ptr<CAAnimationDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::shared_ptr<CAAnimationDelegate> delegate) { m_delegate = std::move(delegate); }

    // Applies the animation at `localTime` seconds after its begin, with the
    // active duration given (its own, or the one it defaulted to). Times
    // before 0 or past the duration show a value only as the fill mode says.
    void applyAt(double localTime, double duration, AnimatedValues& values) const;

protected:
    CAAnimation() = default;
    CAAnimation(const CAAnimation&) = default;
    // `progress` is 0...1, already through the timing function.
    virtual void apply(double progress, double duration, AnimatedValues& values) const = 0;

private:
    double m_duration = 0;
    double m_beginTime = 0;
    std::optional<CAMediaTimingFunction> m_timingFunction;
    FillMode m_fillMode = FillMode::Removed;
    bool m_removedOnCompletion = true;
    std::shared_ptr<CAAnimationDelegate> m_delegate;
};

class CAPropertyAnimation : public CAAnimation {
public:
    const std::string& keyPath() const { return m_keyPath; }

protected:
    explicit CAPropertyAnimation(std::string keyPath)
        : m_keyPath(std::move(keyPath))
    {
    }
    CAPropertyAnimation(const CAPropertyAnimation&) = default;

private:
    std::string m_keyPath;
};

// From, to and by as the platform combines them: any two of them give the
// two ends; one alone goes from or to (or by) the value underneath, that is
// the model value or what earlier animations made of it.
class CABasicAnimation final : public CAPropertyAnimation {
public:
    static std::shared_ptr<CABasicAnimation> create(std::string keyPath);
    std::shared_ptr<CAAnimation> copy() const override;

    const std::optional<AnimationValue>& fromValue() const { return m_from; }
    void setFromValue(std::optional<AnimationValue> value) { m_from = std::move(value); }
    const std::optional<AnimationValue>& toValue() const { return m_to; }
    void setToValue(std::optional<AnimationValue> value) { m_to = std::move(value); }
    const std::optional<AnimationValue>& byValue() const { return m_by; }
    void setByValue(std::optional<AnimationValue> value) { m_by = std::move(value); }

    explicit CABasicAnimation(std::string keyPath);

private:
    void apply(double progress, double duration, AnimatedValues& values) const override;

    std::optional<AnimationValue> m_from, m_to, m_by;
};

// Values (or a path, which wins) at key times. Key times are used when they
// lie within 0...1, in order, one per value (discrete mode: or one more than
// values); otherwise, non-finite ones included, the values are spaced evenly. The
// timing functions, one per gap between values, shape each gap; with another
// count they are ignored.
class CAKeyframeAnimation final : public CAPropertyAnimation {
public:
    enum class CalculationMode { Linear, Discrete };

    static std::shared_ptr<CAKeyframeAnimation> create(std::string keyPath);
    std::shared_ptr<CAAnimation> copy() const override;

    const std::vector<AnimationValue>& values() const { return m_values; }
    void setValues(std::vector<AnimationValue> values) { m_values = std::move(values); }
    const std::optional<AnimationPath>& path() const { return m_path; }
    void setPath(std::optional<AnimationPath> path) { m_path = std::move(path); }
    const std::vector<double>& keyTimes() const { return m_keyTimes; }
    void setKeyTimes(std::vector<double> keyTimes) { m_keyTimes = std::move(keyTimes); }
    const std::vector<CAMediaTimingFunction>& timingFunctions() const { return m_timingFunctions; }
    void setTimingFunctions(std::vector<CAMediaTimingFunction> functions) { m_timingFunctions = std::move(functions); }
    CalculationMode calculationMode() const { return m_calculationMode; }
    void setCalculationMode(CalculationMode mode) { m_calculationMode = mode; }

    explicit CAKeyframeAnimation(std::string keyPath);

private:
    void apply(double progress, double duration, AnimatedValues& values) const override;
    std::vector<double> effectiveKeyTimes(size_t count) const;
    std::optional<AnimationValue> valueBetween(size_t index, double fraction) const;
    size_t keyframeCount() const;
    AnimationValue keyframe(size_t index) const;

    std::vector<AnimationValue> m_values;
    std::optional<AnimationPath> m_path;
    std::vector<double> m_keyTimes;
    std::vector<CAMediaTimingFunction> m_timingFunctions;
    CalculationMode m_calculationMode = CalculationMode::Linear;
};

// Runs its animations on its own time line, cut off at its duration. A child
// with no duration of its own lasts as long as the group, since a child that
// ran for the platform's default quarter of a second inside a longer group is
// never what a caller who left it unset means.
class CAAnimationGroup final : public CAAnimation {
public:
    static std::shared_ptr<CAAnimationGroup> create();
    std::shared_ptr<CAAnimation> copy() const override;

    const std::vector<std::shared_ptr<CAAnimation>>& animations() const { return m_animations; }
    void setAnimations(std::vector<std::shared_ptr<CAAnimation>> animations);

    CAAnimationGroup() = default;
    CAAnimationGroup(const CAAnimationGroup& other);

private:
    void apply(double progress, double duration, AnimatedValues& values) const override;

    std::vector<std::shared_ptr<CAAnimation>> m_animations;
};
