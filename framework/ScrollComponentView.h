#pragma once

#include "framework/ComponentView.h"

#include <functional>
#include <memory>
#include <string>

class EventDispatcher;
class UIScrollView;

// The framework's scroll-view component ("ScrollView"): a base view that
// holds an inner UIScrollView filling its bounds. Its component children go
// into the inner scroll view, in order, and at each layout pass the content
// size follows them (the bounding size of their frames). A UIRefreshControl
// child ("RefreshControl") is never placed as content: enableRefreshControl()
// makes the first child the inner scroll view's refresh control, when it is one.
//
// Init hooks registered here run for every scroll-view component made from
// then on, after the base view's hooks; the inner scroll view exists by then.
class ScrollComponentView : public ComponentView {
public:
    static std::shared_ptr<ScrollComponentView> create(std::shared_ptr<EventDispatcher> eventDispatcher);

    std::string className() const override { return "ScrollComponentView"; }

    const std::shared_ptr<UIScrollView>& scrollView() const { return m_scrollView; }
    const std::shared_ptr<EventDispatcher>& eventDispatcher() const { return m_eventDispatcher; }

    void enableRefreshControl();
    void disableRefreshControl();

    void insertComponentChild(const std::shared_ptr<UIView>& child, size_t index) override;
    void didUpdateComponentChildren() override;
    void layoutSubviews() override;

    using InitHook = std::function<void(const std::shared_ptr<ScrollComponentView>& view)>;
    // Main thread. Installed at most once per name; the call says whether this one was.
    static bool addInitHook(const std::string& name, InitHook hook);

protected:
    explicit ScrollComponentView(std::shared_ptr<EventDispatcher> eventDispatcher);
    void init() override;

private:
    void updateContentSize();

    std::shared_ptr<EventDispatcher> m_eventDispatcher;
    std::shared_ptr<UIScrollView> m_scrollView;
};
