#pragma once

#include "platform/declarative/FillingView.h"
#include "platform/declarative/ViewNode.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/WeakBind.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <optional>
#include <utility>

// A controller whose view hosts a declarative root view: loading the view
// evaluates the root's body and places what it gives inside the view,
// filling it. That needs neither a window nor appearance calls. Bodies gone
// stale are evaluated again on the next turn of the main queue, once however
// many announcements came. The tree, with the representables' coordinators
// and views, lives as long as the controller; the models it observes hold
// nothing of it. Main thread only.
template <class Root>
class UIHostingController : public UIViewController {
public:
    static std::shared_ptr<UIHostingController> create(Root rootView)
    {
        return adopt(new UIHostingController(std::move(rootView)));
    }

    std::string className() const override { return "UIHostingController"; }

    const Root& rootView() const { return m_rootView; }
    // Updates the tree in place (State storage is kept) once the view is loaded.
    void setRootView(Root rootView)
    {
        assertMainThread("UIHostingController::setRootView");
        m_rootView = std::move(rootView);
        if (m_tree)
            m_tree->update(m_rootView);
    }

    void loadView() override
    {
        auto view = FillingView::create(UIScreen::mainScreen()->bounds());
        setView(view);
        auto weakSelf = std::weak_ptr(std::static_pointer_cast<UIHostingController>(self()));
        m_tree.emplace(m_rootView, weakBind(weakSelf, &UIHostingController::setNeedsUpdate));
        view->addSubview(m_tree->uiView());
    }

protected:
    explicit UIHostingController(Root rootView)
        : m_rootView(std::move(rootView))
    {
    }

private:
    void setNeedsUpdate()
    {
        if (m_updatePending)
            return;
        m_updatePending = true;
        auto weakSelf = std::weak_ptr(std::static_pointer_cast<UIHostingController>(self()));
        DispatchQueue::main()->async(weakBind(weakSelf, &UIHostingController::update));
    }

    void update()
    {
        m_updatePending = false;
        m_tree->refresh();
    }

    Root m_rootView;
    std::optional<ViewNode<Root>> m_tree;
    bool m_updatePending = false;
};
