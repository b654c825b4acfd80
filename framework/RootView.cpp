#include "framework/RootView.h"

#include "framework/Bridge.h"

std::shared_ptr<RootView> RootView::create(const std::shared_ptr<Bridge>& bridge, std::string appKey, Value initialProps)
{
    return adopt(new RootView(bridge, std::move(appKey), std::move(initialProps)));
}

RootView::RootView(const std::shared_ptr<Bridge>& bridge, std::string appKey, Value initialProps)
    : UIView(CGRectZero)
    , m_bridge(bridge)
    , m_appKey(std::move(appKey))
    , m_initialProps(std::move(initialProps))
{
}
