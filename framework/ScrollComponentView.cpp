#include "framework/ScrollComponentView.h"

#include "platform/foundation/Environment.h"
#include "framework/Bridge.h"
#include "framework/ModuleRegistry.h"
#include "framework/ViewManager.h"
#include "platform/uikit/HookList.h"
#include "platform/uikit/UIRefreshControl.h"
#include "platform/uikit/UIScrollView.h"

#include <algorithm>

namespace {

HookList<ScrollComponentView::InitHook>& initHooks()
{
    struct Hooks {
        HookList<ScrollComponentView::InitHook> list;
    };
    return Environment::current().shared<Hooks>().list;
}

class ScrollViewManager : public ViewManager {
public:
    std::shared_ptr<UIView> view() override
    {
        auto bridge = this->bridge();
        return ScrollComponentView::create(bridge ? bridge->eventDispatcher() : nullptr);
    }
};

class RefreshControlManager : public ViewManager {
public:
    std::shared_ptr<UIView> view() override { return UIRefreshControl::create(); }
};

} // namespace

VORN_EXPORT_VIEW_MANAGER(ScrollViewManager);
VORN_EXPORT_VIEW_MANAGER(RefreshControlManager);

std::shared_ptr<ScrollComponentView> ScrollComponentView::create(std::shared_ptr<EventDispatcher> eventDispatcher)
{
    auto view = adopt(new ScrollComponentView(std::move(eventDispatcher)));
    initHooks().run(view);
    return view;
}

ScrollComponentView::ScrollComponentView(std::shared_ptr<EventDispatcher> eventDispatcher)
    : ComponentView(CGRectZero)
    , m_eventDispatcher(std::move(eventDispatcher))
    , m_scrollView(UIScrollView::create())
{
}

void ScrollComponentView::init()
{
    ComponentView::init();
    addSubview(m_scrollView);
}

bool ScrollComponentView::addInitHook(const std::string& name, InitHook hook)
{
    return initHooks().add(name, std::move(hook));
}

void ScrollComponentView::enableRefreshControl()
{
    assertMainThread("ScrollComponentView::enableRefreshControl");
    const auto children = componentChildren();
    if (children.empty())
        return;
    if (auto control = std::dynamic_pointer_cast<UIRefreshControl>(children.front()))
        m_scrollView->setRefreshControl(control);
}

void ScrollComponentView::disableRefreshControl()
{
    assertMainThread("ScrollComponentView::disableRefreshControl");
    m_scrollView->setRefreshControl(nullptr);
}

void ScrollComponentView::didUpdateComponentChildren()
{
    for (const auto& child : componentChildren()) {
        if (!std::dynamic_pointer_cast<UIRefreshControl>(child))
            m_scrollView->addSubview(child);
    }
    updateContentSize();
}

void ScrollComponentView::layoutSubviews()
{
    ComponentView::layoutSubviews();
    m_scrollView->setFrame(CGRectMake(0, 0, bounds().size.width, bounds().size.height));
    updateContentSize();
}

void ScrollComponentView::updateContentSize()
{
    CGSize size = CGSizeZero;
    for (const auto& child : componentChildren()) {
        if (std::dynamic_pointer_cast<UIRefreshControl>(child))
            continue;
        const CGRect frame = child->frame();
        size.width = std::max(size.width, frame.origin.x + frame.size.width);
        size.height = std::max(size.height, frame.origin.y + frame.size.height);
    }
    m_scrollView->setContentSize(size);
}
