#include "platform/uikit/UIGestureRecognizer.h"

#include "platform/foundation/Dispatch.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>
#include <cmath>

CGPoint UITouch::locationInView(const std::shared_ptr<UIView>& view) const
{
    auto touchWindow = window.lock();
    if (!view || !touchWindow)
        return locationInWindow;
    return view->convertPointFrom(locationInWindow, touchWindow);
}

std::shared_ptr<UIView> UIGestureRecognizer::view() const
{
    assertMainThread("UIGestureRecognizer::view");
    return m_view.lock();
}

void UIGestureRecognizer::setEnabled(bool enabled)
{
    assertMainThread("UIGestureRecognizer::setEnabled");
    if (std::exchange(m_enabled, enabled) && !enabled)
        interrupt();
}

CGPoint UIGestureRecognizer::locationInView(const std::shared_ptr<UIView>& view) const
{
    assertMainThread("UIGestureRecognizer::locationInView");
    UITouch at;
    at.locationInWindow = m_lastLocation;
    at.window = m_lastWindow;
    return at.locationInView(view);
}

void UIGestureRecognizer::receiveTouch(const UITouch& touch)
{
    assertMainThread("UIGestureRecognizer::receiveTouch");
    if (!m_enabled)
        return;
    auto self = shared_from_this(); // a target may drop the recogniser
    auto found = std::find_if(m_touches.begin(), m_touches.end(), [&touch](const UITouch& down) { return down.identifier == touch.identifier; });
    if ((touch.phase == UITouchPhase::Began) != (found == m_touches.end()))
        return; // a finger that was never ours, or one already down
    if (found == m_touches.end())
        m_touches.push_back(touch);
    else
        *found = touch;
    CGPoint centre = CGPointZero;
    for (const auto& down : m_touches) {
        centre.x += down.locationInWindow.x / static_cast<double>(m_touches.size());
        centre.y += down.locationInWindow.y / static_cast<double>(m_touches.size());
    }
    m_lastLocation = centre;
    m_lastWindow = touch.window;

    const bool deciding = m_state == UIGestureRecognizerState::Possible || m_state == UIGestureRecognizerState::Began
        || m_state == UIGestureRecognizerState::Changed;
    const std::vector<UITouch> touches { touch };
    if (deciding) {
        switch (touch.phase) {
        case UITouchPhase::Began:
            touchesBegan(touches);
            break;
        case UITouchPhase::Moved:
            touchesMoved(touches);
            break;
        case UITouchPhase::Ended:
            touchesEnded(touches);
            break;
        case UITouchPhase::Cancelled:
            touchesCancelled(touches);
            break;
        }
    }
    if (touch.phase == UITouchPhase::Ended || touch.phase == UITouchPhase::Cancelled)
        std::erase_if(m_touches, [&touch](const UITouch& down) { return down.identifier == touch.identifier; });
    resetIfDone();
}

void UIGestureRecognizer::touchesBegan(const std::vector<UITouch>&)
{
}

void UIGestureRecognizer::touchesMoved(const std::vector<UITouch>&)
{
}

void UIGestureRecognizer::touchesEnded(const std::vector<UITouch>&)
{
}

void UIGestureRecognizer::touchesCancelled(const std::vector<UITouch>&)
{
}

void UIGestureRecognizer::reset()
{
    m_state = UIGestureRecognizerState::Possible;
}

void UIGestureRecognizer::setState(UIGestureRecognizerState state)
{
    assertMainThread("UIGestureRecognizer::setState");
    const bool begins = state == UIGestureRecognizerState::Began || state == UIGestureRecognizerState::Ended;
    if (m_state == UIGestureRecognizerState::Possible && begins) {
        if (auto delegate = m_delegate.lock(); delegate && !delegate->gestureRecognizerShouldBegin(*this))
            state = UIGestureRecognizerState::Failed;
    }
    m_state = state;
    if (state != UIGestureRecognizerState::Possible && state != UIGestureRecognizerState::Failed)
        sendActions();
}

void UIGestureRecognizer::sendActions()
{
    auto self = shared_from_this();
    std::erase_if(m_targets, [](const Target& target) { return target.target.expired(); });
    // A copy: an action may add targets.
    for (const auto& target : std::vector(m_targets))
        target.send(*this);
}

void UIGestureRecognizer::interrupt()
{
    auto self = shared_from_this();
    if (m_state == UIGestureRecognizerState::Began || m_state == UIGestureRecognizerState::Changed)
        setState(UIGestureRecognizerState::Cancelled);
    m_touches.clear();
    reset();
}

void UIGestureRecognizer::resetIfDone()
{
    if (m_touches.empty() && m_state != UIGestureRecognizerState::Began && m_state != UIGestureRecognizerState::Changed)
        reset();
}

std::shared_ptr<UITapGestureRecognizer> UITapGestureRecognizer::create()
{
    assertMainThread("UITapGestureRecognizer::create");
    return std::shared_ptr<UITapGestureRecognizer>(new UITapGestureRecognizer);
}

bool UITapGestureRecognizer::movedTooFar(const UITouch& touch) const
{
    return std::hypot(touch.locationInWindow.x - m_start.x, touch.locationInWindow.y - m_start.y) > kAllowableMovement;
}

void UITapGestureRecognizer::touchesBegan(const std::vector<UITouch>& touches)
{
    if (this->touches().size() > 1) {
        setState(UIGestureRecognizerState::Failed);
        return;
    }
    m_start = touches.front().locationInWindow;
}

void UITapGestureRecognizer::touchesMoved(const std::vector<UITouch>& touches)
{
    if (movedTooFar(touches.front()))
        setState(UIGestureRecognizerState::Failed);
}

void UITapGestureRecognizer::touchesEnded(const std::vector<UITouch>& touches)
{
    setState(movedTooFar(touches.front()) ? UIGestureRecognizerState::Failed : UIGestureRecognizerState::Ended);
}

void UITapGestureRecognizer::touchesCancelled(const std::vector<UITouch>&)
{
    setState(UIGestureRecognizerState::Failed);
}
