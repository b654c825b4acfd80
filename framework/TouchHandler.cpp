/*
 * Records the view whose touches belong to JavaScript. It holds both that view and the bridge
 * weakly, so the handler keeps neither alive.
 */
#include "framework/TouchHandler.h"

#include "platform/foundation/Dispatch.h"

std::shared_ptr<TouchHandler> TouchHandler::create(const std::shared_ptr<Bridge>& bridge)
{
    return std::make_shared<TouchHandler>(bridge);
}

TouchHandler::TouchHandler(const std::shared_ptr<Bridge>& bridge)
    : m_bridge(bridge)
{
}

void TouchHandler::attachToView(const std::shared_ptr<UIView>& view)
{
    assertMainThread("TouchHandler::attachToView");
    m_view = view;
}

void TouchHandler::detachFromView(const std::shared_ptr<UIView>& view)
{
    assertMainThread("TouchHandler::detachFromView");
    // Detaching any other view leaves the current one attached, so an old detach that comes after
    // a newer attach changes nothing.
    if (m_view.lock() == view)
        m_view.reset();
}

std::shared_ptr<UIView> TouchHandler::attachedView() const
{
    assertMainThread("TouchHandler::attachedView");
    return m_view.lock();
}
