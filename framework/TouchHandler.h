#pragma once

#include <memory>

class Bridge;
class UIView;

// The framework's touch handler for a view whose JavaScript children are
// shown outside the root view's tree (a sheet's content, for instance): it
// is attached to the view whose touches belong to JavaScript. The headless
// platform has no touch input to deliver, so attaching only records the view.
// Main thread only.
class TouchHandler {
public:
    static std::shared_ptr<TouchHandler> create(const std::shared_ptr<Bridge>& bridge);
    explicit TouchHandler(const std::shared_ptr<Bridge>& bridge);

    // Replaces any view attached before.
    void attachToView(const std::shared_ptr<UIView>& view);
    // Does nothing unless `view` is the attached view.
    void detachFromView(const std::shared_ptr<UIView>& view);
    std::shared_ptr<UIView> attachedView() const;

    std::shared_ptr<Bridge> bridge() const { return m_bridge.lock(); }

private:
    std::weak_ptr<Bridge> m_bridge;
    std::weak_ptr<UIView> m_view;
};
