#pragma once

#include "framework/ComponentHooks.h"
#include "platform/uikit/UIView.h"

#include <functional>
#include <memory>
#include <string>

// The framework's base view: what a plain "View" component makes, and the
// base of the view types that the framework lays out and hands children to.
//
// Code that must follow every base view registers an init hook: it runs for
// every ComponentView (of any subclass) made from then on, right after the
// view's own construction. Subclasses make themselves through adopt(), which
// runs the hooks.
class ComponentView : public UIView, public ComponentHooks {
public:
    static std::shared_ptr<ComponentView> create(CGRect frame = CGRectZero);

    std::string className() const override { return "ComponentView"; }

    using InitHook = std::function<void(const std::shared_ptr<ComponentView>& view)>;
    // Main thread. Installed at most once per name; the call says whether this one was.
    static bool addInitHook(const std::string& name, InitHook hook);

protected:
    explicit ComponentView(CGRect frame);

    template <class T>
    static std::shared_ptr<T> adopt(T* view)
    {
        auto owned = UIView::adopt(view);
        runInitHooks(owned);
        return owned;
    }

private:
    static void runInitHooks(const std::shared_ptr<ComponentView>& view);
};
