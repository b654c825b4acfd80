#pragma once

#include "platform/graphics/Geometry.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class UIView;

// What the UI manager calls on a view that JavaScript has mounted, beyond
// what every UIView has. A view class that wants to place its JavaScript
// children itself, lay itself out differently, react to a batch of props or
// to the framework's teardown derives from this besides UIView (ComponentView
// does); the UI manager treats any other view as these defaults do.
//
// The UI manager keeps the list of component children and updates it before
// each child hook, so componentChildren() already holds the change.
class ComponentHooks {
public:
    virtual ~ComponentHooks() = default;

    // `child` has joined the component children at `index`. By default it
    // becomes the subview at `index`, so that the component children stay
    // this view's first subviews, in order.
    virtual void insertComponentChild(const std::shared_ptr<UIView>& child, size_t index);
    // `child` has left the component children. By default it leaves its superview.
    virtual void removeComponentChild(const std::shared_ptr<UIView>& child);
    // After each insertion or removal. By default nothing.
    virtual void didUpdateComponentChildren();
    // A frame from JavaScript, in the superview's coordinates. By default it
    // sets the center and the bounds size, so a transform stays untouched.
    virtual void setComponentFrame(CGRect frame);
    // After each batch of props, with the names set in it, in the order set.
    virtual void didSetProps(const std::vector<std::string>& changedProps);
    // JavaScript has dropped the view (or a component ancestor), or the
    // bridge is tearing the UI manager down; called once, either way.
    virtual void invalidate();

    std::vector<std::shared_ptr<UIView>> componentChildren() const;
    // Null past the end.
    std::shared_ptr<UIView> componentChild(size_t index) const;

    // The defaults above, for views that are not ComponentHooks.
    static void placeComponentChild(UIView& view, const std::shared_ptr<UIView>& child, size_t index);
    static void applyComponentFrame(UIView& view, CGRect frame);

protected:
    // The view this is part of.
    UIView& hostView();

private:
    friend class UIManager;

    std::vector<std::weak_ptr<UIView>> m_componentChildren;
};
