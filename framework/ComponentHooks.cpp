/*
 * Default implementations of the hooks the UI manager calls on a mounted view: placing and
 * removing JavaScript children as subviews, and turning a JavaScript frame into a center and
 * bounds. The member defaults pass hostView(), the UIView this object is also part of, to the
 * static helpers, so views that are not ComponentHooks can get the same behaviour by calling those
 * helpers directly. Component children are held weakly.
 */
#include "framework/ComponentHooks.h"

#include "platform/foundation/Fatal.h"
#include "platform/uikit/UIView.h"

void ComponentHooks::insertComponentChild(const std::shared_ptr<UIView>& child, size_t index)
{
    placeComponentChild(hostView(), child, index);
}

void ComponentHooks::removeComponentChild(const std::shared_ptr<UIView>& child)
{
    child->removeFromSuperview();
}

void ComponentHooks::didUpdateComponentChildren()
{
}

void ComponentHooks::setComponentFrame(CGRect frame)
{
    applyComponentFrame(hostView(), frame);
}

void ComponentHooks::didSetProps(const std::vector<std::string>&)
{
}

void ComponentHooks::invalidate()
{
}

std::vector<std::shared_ptr<UIView>> ComponentHooks::componentChildren() const
{
    std::vector<std::shared_ptr<UIView>> children;
    children.reserve(m_componentChildren.size());
    for (const auto& weakChild : m_componentChildren) {
        // Children already destroyed are skipped, so the result can be shorter than the stored
        // list, and its indices need not match componentChild().
        if (auto child = weakChild.lock())
            children.push_back(std::move(child));
    }
    return children;
}

std::shared_ptr<UIView> ComponentHooks::componentChild(size_t index) const
{
    // Indexes the stored weak list directly, so an in-range slot whose child is gone also yields
    // null.
    return index < m_componentChildren.size() ? m_componentChildren[index].lock() : nullptr;
}

void ComponentHooks::placeComponentChild(UIView& view, const std::shared_ptr<UIView>& child, size_t index)
{
    view.insertSubview(child, static_cast<long>(index));
}

void ComponentHooks::applyComponentFrame(UIView& view, CGRect frame)
{
    const CGRect bounds = view.bounds();
    // The center is the frame's midpoint: a frame at (10, 20) sized 100×50 gives center (60, 45)
    // and bounds size 100×50, with the bounds origin kept as it was.
    view.setCenter(CGPointMake(frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2));
    view.setBounds(CGRectMake(bounds.origin.x, bounds.origin.y, frame.size.width, frame.size.height));
}

UIView& ComponentHooks::hostView()
{
    // A cross-cast from the hooks base to the UIView base of the same object; it fails, and fatal
    // is reached, when the hooks object is not also a UIView.
    auto* view = dynamic_cast<UIView*>(this);
    if (!view)
        fatal("ComponentHooks belong to a UIView");
    return *view;
}
