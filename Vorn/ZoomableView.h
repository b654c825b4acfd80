#pragma once

#include "Vorn/Weak.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIView.h"

#include <memory>
#include <vector>

class ScrollComponentView;

// A view whose content can be pinched to a temporary zoom (up to kMaxScale)
// and panned while zoomed; when the pinch ends or is cancelled it springs
// back and the scroll views it froze scroll again. There is no zoomed
// resting state. The view is its own recognisers' delegate; they hold it
// (as target and delegate) only weakly, and it holds them.
//
// A pinch that loses its view (the view leaves its window or is taken off
// the screen by JavaScript) is cancelled by the recogniser, which is what
// keeps the enclosing scroll views from staying frozen.
class ZoomableView : public UIView, public UIGestureRecognizerDelegate {
public:
    static constexpr double kMaxScale = 3.0;
    static constexpr double kPanFactor = 0.8;
    static constexpr double kSpringBackDuration = 0.35;

    static std::shared_ptr<ZoomableView> create(CGRect frame = CGRectZero);

    std::string className() const override { return "ZoomableView"; }

    const std::shared_ptr<UIPinchGestureRecognizer>& pinchGesture() const { return m_pinchGesture; }
    const std::shared_ptr<UIPanGestureRecognizer>& panGesture() const { return m_panGesture; }
    bool isZoomable() const { return m_isZoomable; }
    // Installs the recognisers afresh, or only removes them when false.
    void setIsZoomable(bool zoomable);
    double scaleRate() const { return m_scaleRate; }
    void setScaleRate(double rate) { m_scaleRate = rate; }

    bool gestureRecognizerShouldRecognizeSimultaneously(UIGestureRecognizer&, UIGestureRecognizer&) override { return true; }

    void imagePinched(UIGestureRecognizer& recognizer);
    void imagePanned(UIGestureRecognizer& recognizer);
    void reset();

protected:
    using UIView::UIView;

    void init() override;
    // Gathered once, at the first call that finds any: every scroll-view
    // component above the direct superview, nearest first.
    void findParentScrollViews();

private:
    void installGestures();
    void setScrollViewsEnabled(bool enabled);
    // Replaces the layer's transform whole, ending a spring-back still under way.
    void showTransform(const CATransform3D& transform);

    std::shared_ptr<UIPinchGestureRecognizer> m_pinchGesture;
    std::shared_ptr<UIPanGestureRecognizer> m_panGesture;
    bool m_isZoomable = false;
    double m_scaleRate = 1.0;
    double m_scale = 1.0;
    std::vector<Weak<ScrollComponentView>> m_parentScrollView;
};
