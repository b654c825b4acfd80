#include "framework/ComponentHooks.h"

#include "platform/foundation/Fatal.h"
#include "platform/uikit/UIView.h"

void ComponentHooks::insertComponentChild(const std::shared_ptr<UIView>&, size_t)
{
}

void ComponentHooks::removeComponentChild(const std::shared_ptr<UIView>& child)
{
    child->removeFromSuperview();
}

void ComponentHooks::didUpdateComponentChildren()
{
    placeComponentChildren(hostView(), componentChildren());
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
        if (auto child = weakChild.lock())
            children.push_back(std::move(child));
    }
    return children;
}

void ComponentHooks::placeComponentChildren(UIView& view, const std::vector<std::shared_ptr<UIView>>& children)
{
    for (size_t i = 0; i < children.size(); ++i)
        view.insertSubview(children[i], static_cast<long>(i));
}

void ComponentHooks::applyComponentFrame(UIView& view, CGRect frame)
{
    const CGRect bounds = view.bounds();
    view.setCenter(CGPointMake(frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2));
    view.setBounds(CGRectMake(bounds.origin.x, bounds.origin.y, frame.size.width, frame.size.height));
}

UIView& ComponentHooks::hostView()
{
    auto* view = dynamic_cast<UIView*>(this);
    if (!view)
        fatal("ComponentHooks belong to a UIView");
    return *view;
}
