/*
 * Builds a root view and, when the bridge has a UI manager, registers it there under its app key
 * so JavaScript can place views beneath it. The view holds the bridge only weakly.
 */
#include "framework/RootView.h"

#include "framework/Bridge.h"
#include "framework/UIManager.h"

std::shared_ptr<RootView> RootView::create(const std::shared_ptr<Bridge>& bridge, std::string appKey, Value initialProps)
{
    auto view = adopt(new RootView(bridge, std::move(appKey), std::move(initialProps)));
    // JavaScript places its views under the root by the tag this gives it.
    if (auto uiManager = bridge ? bridge->uiManager() : nullptr)
        uiManager->registerRootView(view, view->appKey());
    return view;
}

RootView::RootView(const std::shared_ptr<Bridge>& bridge, std::string appKey, Value initialProps)
    : UIView(CGRectZero)
    , m_bridge(bridge)
    , m_appKey(std::move(appKey))
    , m_initialProps(std::move(initialProps))
{
}
