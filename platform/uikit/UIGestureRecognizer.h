#pragma once

#include "platform/graphics/Geometry.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class UIView;
class UIWindow;

enum class UITouchPhase { Began, Moved, Ended, Cancelled };

// One finger on the screen at one moment. A finger keeps its identifier from
// touching down to lifting off; `view` is the view it first touched.
struct UITouch {
    long identifier = 0;
    UITouchPhase phase = UITouchPhase::Began;
    CGPoint locationInWindow;
    std::weak_ptr<UIWindow> window;
    std::weak_ptr<UIView> view;

    // A null view gives the location in the window.
    CGPoint locationInView(const std::shared_ptr<UIView>& view) const;
};

// Recognized is Ended, as on the platform.
enum class UIGestureRecognizerState { Possible, Began, Changed, Ended, Cancelled, Failed, Recognized = Ended };

class UIGestureRecognizer;

// Each answers true unless overridden.
class UIGestureRecognizerDelegate {
public:
    virtual ~UIGestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer&, const UITouch&) { return true; }
    virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer&) { return true; }
    // Every recogniser a finger reaches follows it together with the others,
    // which is what this default says; nothing yet lets a recogniser keep
    // another from recognising, so a false answer is not acted on.
    virtual bool gestureRecognizerShouldRecognizeSimultaneously(UIGestureRecognizer&, UIGestureRecognizer& /*other*/) { return true; }
};

// The base of every gesture recogniser. A view holds its recognisers; a
// recogniser knows its view, its targets and its delegate only weakly, and a
// target that has gone is skipped. The window hands each touch that starts
// on a view to the enabled recognisers of that view and its ancestors
// (deepest first) that the delegate lets receive it, and keeps handing them
// that finger's later phases.
//
// Subclasses follow the touches they are given and move the state; each
// move to Began, Changed, Ended (recognized) or Cancelled sends the action
// to every target, and leaving Possible first asks the delegate whether to
// begin (no: Failed). Once the state is Ended, Cancelled or Failed and no
// finger is down any more, the recogniser goes back to Possible (reset()).
// When the view leaves its window, the recogniser leaves the view or it is
// disabled, a gesture under way is cancelled, one not yet recognised is
// dropped, and the fingers down reach it no more. Main thread only.
class UIGestureRecognizer : public std::enable_shared_from_this<UIGestureRecognizer> {
public:
    virtual ~UIGestureRecognizer() = default;

    std::shared_ptr<UIView> view() const;
    UIGestureRecognizerState state() const { return m_state; }

    // `action` runs on the target, in the order added, as long as the target lives.
    template <class T>
    void addTarget(const std::shared_ptr<T>& target, void (T::*action)(UIGestureRecognizer&))
    {
        if (target && action)
            m_targets.push_back({ target, [weak = std::weak_ptr<T>(target), action](UIGestureRecognizer& recognizer) {
                                     if (auto strong = weak.lock())
                                         ((*strong).*action)(recognizer);
                                 } });
    }

    std::shared_ptr<UIGestureRecognizerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<UIGestureRecognizerDelegate>& delegate) { m_delegate = delegate; }

    // Whether the view itself loses the touches once the gesture is recognized; the
    // headless views receive no touches of their own, so only the touch handler reads it.
    bool cancelsTouchesInView() const { return m_cancelsTouchesInView; }
    void setCancelsTouchesInView(bool cancels) { m_cancelsTouchesInView = cancels; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // The centre of the fingers down, or where they were last; in the
    // view's coordinates (null: the window's).
    CGPoint locationInView(const std::shared_ptr<UIView>& view) const;
    size_t numberOfTouches() const { return m_touches.size(); }

    // For the window: one phase of one finger.
    void receiveTouch(const UITouch& touch);

protected:
    UIGestureRecognizer() = default;

    virtual void touchesBegan(const std::vector<UITouch>& touches);
    virtual void touchesMoved(const std::vector<UITouch>& touches);
    virtual void touchesEnded(const std::vector<UITouch>& touches);
    virtual void touchesCancelled(const std::vector<UITouch>& touches);
    // Back to Possible; subclasses forget their gesture here, after the base.
    virtual void reset();

    void setState(UIGestureRecognizerState state);
    // The fingers down, in the order they touched.
    const std::vector<UITouch>& touches() const { return m_touches; }

private:
    friend class UIView;

    struct Target {
        std::weak_ptr<void> target;
        std::function<void(UIGestureRecognizer&)> send;
    };

    void sendActions();
    // The view left its window or this recogniser left the view.
    void interrupt();
    void resetIfDone();

    std::weak_ptr<UIView> m_view;
    std::vector<Target> m_targets;
    std::weak_ptr<UIGestureRecognizerDelegate> m_delegate;
    std::vector<UITouch> m_touches;
    CGPoint m_lastLocation;
    std::weak_ptr<UIWindow> m_lastWindow;
    UIGestureRecognizerState m_state = UIGestureRecognizerState::Possible;
    bool m_cancelsTouchesInView = true;
    bool m_enabled = true;
};

// Recognized when one finger touches and lifts within kAllowableMovement
// points of where it touched down; a second finger or a longer move fails it.
class UITapGestureRecognizer : public UIGestureRecognizer {
public:
    static constexpr double kAllowableMovement = 10;

    static std::shared_ptr<UITapGestureRecognizer> create();

protected:
    UITapGestureRecognizer() = default;

    void touchesBegan(const std::vector<UITouch>& touches) override;
    void touchesMoved(const std::vector<UITouch>& touches) override;
    void touchesEnded(const std::vector<UITouch>& touches) override;
    void touchesCancelled(const std::vector<UITouch>& touches) override;

private:
    bool movedTooFar(const UITouch& touch) const;

    CGPoint m_start;
};

// Two fingers moving apart or together. It begins once the distance between
// the first two fingers down changes and ends when one of them lifts; more
// fingers are ignored. Two fingers touching at one point wait for a distance
// to compare with.
class UIPinchGestureRecognizer : public UIGestureRecognizer {
public:
    static std::shared_ptr<UIPinchGestureRecognizer> create();

    // The distance between the two fingers over the distance when they
    // touched down; 1 before a pinch.
    double scale() const { return m_scale; }

protected:
    UIPinchGestureRecognizer() = default;

    void touchesBegan(const std::vector<UITouch>& touches) override;
    void touchesMoved(const std::vector<UITouch>& touches) override;
    void touchesEnded(const std::vector<UITouch>& touches) override;
    void touchesCancelled(const std::vector<UITouch>& touches) override;
    void reset() override;

private:
    bool isPinchFinger(const UITouch& touch) const;
    double fingerDistance() const;

    double m_startDistance = 0;
    double m_scale = 1;
};

// One or more fingers dragging. It begins once the centre of the fingers
// moves, changes as it moves and ends when the last finger lifts; fingers
// joining or lifting on the way do not move the translation.
class UIPanGestureRecognizer : public UIGestureRecognizer {
public:
    static std::shared_ptr<UIPanGestureRecognizer> create();

    // How far the centre of the fingers has moved since the pan touched down
    // (or since setTranslation), in `view`'s coordinates (null: the window's).
    CGPoint translationInView(const std::shared_ptr<UIView>& view) const;
    void setTranslation(CGPoint translation, const std::shared_ptr<UIView>& view);

protected:
    UIPanGestureRecognizer() = default;

    void touchesBegan(const std::vector<UITouch>& touches) override;
    void touchesMoved(const std::vector<UITouch>& touches) override;
    void touchesEnded(const std::vector<UITouch>& touches) override;
    void touchesCancelled(const std::vector<UITouch>& touches) override;
    void reset() override;

private:
    // The fingers' centre in the window, leaving out the finger `without`.
    CGPoint centre(std::optional<long> without = std::nullopt) const;
    void follow(CGPoint centre);

    // The window's centre of the fingers that counts as no translation.
    CGPoint m_origin;
    CGPoint m_translation;
};
