/*
 * Registers the scroll-view and refresh-control view managers and implements the scroll component.
 * create() adopts a new view, whose constructor makes the inner UIScrollView, and then runs the
 * registered init hooks; init() adds the inner scroll view as a subview. insertComponentChild
 * places content children inside the inner scroll view and skips refresh controls. Each layout
 * pass stretches the inner view to the bounds and recomputes its content size from the children's
 * frames.
 */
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

// The list lives in the current Environment's shared storage, so each environment keeps its own
// hooks.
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
        // Without a bridge the view gets a null event dispatcher.
        return ScrollComponentView::create(bridge ? bridge->eventDispatcher() : nullptr);
    }
};

class RefreshControlManager : public ViewManager {
public:
    std::shared_ptr<UIView> view() override { return UIRefreshControl::create(); }
};

bool isRefreshControl(const std::shared_ptr<UIView>& view)
{
    return dynamic_cast<UIRefreshControl*>(view.get()) != nullptr;
}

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
    // This only takes effect when the first component child is a UIRefreshControl. Otherwise the
    // inner scroll view's refresh control is left as it was.
    if (auto control = std::dynamic_pointer_cast<UIRefreshControl>(componentChild(0)))
        m_scrollView->setRefreshControl(control);
}

void ScrollComponentView::disableRefreshControl()
{
    assertMainThread("ScrollComponentView::disableRefreshControl");
    m_scrollView->setRefreshControl(nullptr);
}

void ScrollComponentView::insertComponentChild(const std::shared_ptr<UIView>& child, size_t index)
{
    if (isRefreshControl(child))
        return;
    // Below the next child that is content, which keeps the content in order
    // whatever else the inner scroll view holds.
    for (auto next = componentChild(++index); next; next = componentChild(++index)) {
        if (!isRefreshControl(next) && next->superview() == m_scrollView) {
            m_scrollView->insertSubviewBelow(child, next);
            return;
        }
    }
    m_scrollView->addSubview(child);
}

void ScrollComponentView::didUpdateComponentChildren()
{
    setNeedsLayout(); // for the content size
}

void ScrollComponentView::layoutSubviews()
{
    ComponentView::layoutSubviews();
    // The inner scroll view fills the bounds. The content size is rebuilt on every pass, and
    // setNeedsLayout from child updates or UIManager::setFrame brings this about.
    m_scrollView->setFrame(CGRectMake(0, 0, bounds().size.width, bounds().size.height));
    updateContentSize();
}

void ScrollComponentView::updateContentSize()
{
    // The size starts at zero and grows to the furthest right and bottom edges of the content
    // children. Example: frames (0,0,100,50) and (20,40,50,200) give 100 by 240.
    CGSize size = CGSizeZero;
    for (const auto& child : componentChildren()) {
        if (isRefreshControl(child))
            continue;
        const CGRect frame = child->frame();
        size.width = std::max(size.width, frame.origin.x + frame.size.width);
        size.height = std::max(size.height, frame.origin.y + frame.size.height);
    }
    m_scrollView->setContentSize(size);
}
