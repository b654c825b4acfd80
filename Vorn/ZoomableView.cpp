/*
 * Implements the pinch-to-zoom view. setIsZoomable installs a pinch and a pan recogniser. The
 * pinch sets the scale and freezes the gathered parent scroll views, the pan moves the zoomed
 * content, and reset springs the view back and unfreezes them. Transforms made during a gesture go
 * straight to the layer.
 */
#include "Vorn/ZoomableView.h"

#include "framework/ScrollComponentView.h"
#include "platform/foundation/Dispatch.h"
#include "platform/uikit/UIScrollView.h"

#include <algorithm>

std::shared_ptr<ZoomableView> ZoomableView::create(CGRect frame)
{
    assertMainThread("ZoomableView::create");
    return adopt(new ZoomableView(frame));
}

void ZoomableView::init()
{
    UIView::init();
    setUserInteractionEnabled(true);
}

void ZoomableView::setIsZoomable(bool zoomable)
{
    assertMainThread("ZoomableView::setIsZoomable");
    m_isZoomable = zoomable;
    // Runs on every call, even when the value is unchanged.
    installGestures();
}

void ZoomableView::installGestures()
{
    // Old recognisers are removed first, so repeated calls never stack them; std::exchange clears
    // the member as it hands the old one over.
    if (m_pinchGesture)
        removeGestureRecognizer(std::exchange(m_pinchGesture, nullptr));
    if (m_panGesture)
        removeGestureRecognizer(std::exchange(m_panGesture, nullptr));
    if (!m_isZoomable)
        return;
    auto self = std::static_pointer_cast<ZoomableView>(shared_from_this());
    m_pinchGesture = UIPinchGestureRecognizer::create();
    m_pinchGesture->addTarget(self, &ZoomableView::imagePinched);
    m_panGesture = UIPanGestureRecognizer::create();
    m_panGesture->addTarget(self, &ZoomableView::imagePanned);
    m_pinchGesture->setDelegate(self);
    m_panGesture->setDelegate(self);
    addGestureRecognizer(m_pinchGesture);
    addGestureRecognizer(m_panGesture);
}

void ZoomableView::imagePinched(UIGestureRecognizer& recognizer)
{
    auto& pinch = static_cast<UIPinchGestureRecognizer&>(recognizer);
    switch (pinch.state()) {
    case UIGestureRecognizerState::Began:
        // Scroll views are frozen only if some have been gathered; with an empty list nothing
        // changes.
        setScrollViewsEnabled(false);
        break;
    case UIGestureRecognizerState::Changed:
        // A raw scale below 1 is ignored, so a pinch never zooms out. A pinch of 2.5 at rate 1.5
        // gives 3.75, which is capped to 3.
        if (pinch.scale() < 1)
            break;
        m_scale = std::min(pinch.scale() * m_scaleRate, kMaxScale);
        showTransform(CATransform3DMakeScale(m_scale, m_scale, 1));
        break;
    case UIGestureRecognizerState::Ended:
    case UIGestureRecognizerState::Cancelled:
        reset();
        break;
    case UIGestureRecognizerState::Possible:
    case UIGestureRecognizerState::Failed:
        break;
    }
}

void ZoomableView::imagePanned(UIGestureRecognizer& recognizer)
{
    // Written as a negation so that a NaN scale also returns.
    if (!(m_scale > 1))
        return;
    const CGPoint translation = static_cast<UIPanGestureRecognizer&>(recognizer).translationInView(self());
    // The translation, cumulative since the pan began, is applied inside the scale, so the
    // on-screen shift grows with the zoom.
    showTransform(CATransform3DTranslate(CATransform3DMakeScale(m_scale, m_scale, 1), kPanFactor * translation.x, kPanFactor * translation.y, 0));
}

void ZoomableView::reset()
{
    assertMainThread("ZoomableView::reset");
    m_scale = 1;
    setScrollViewsEnabled(true);
    // The block runs before animateWithDuration returns: `this` is alive.
    UIView::animateWithDuration(kSpringBackDuration, [this] { setTransform(CGAffineTransformIdentity); });
}

void ZoomableView::showTransform(const CATransform3D& transform)
{
    layer()->removeAnimationForKey("transform");
    layer()->setTransform(transform);
}

void ZoomableView::setScrollViewsEnabled(bool enabled)
{
    for (const auto& entry : m_parentScrollView) {
        // Released scroll views are skipped.
        if (auto scrollView = entry.value())
            scrollView->scrollView()->setScrollEnabled(enabled);
    }
}

void ZoomableView::findParentScrollViews()
{
    if (!m_parentScrollView.empty())
        return;
    auto superview = this->superview();
    if (!superview)
        return;
    // Starts above the direct superview, nearest ancestor first. A search that finds none leaves
    // the list empty, so a later call looks again.
    for (auto ancestor = superview->superview(); ancestor; ancestor = ancestor->superview()) {
        if (auto scrollView = std::dynamic_pointer_cast<ScrollComponentView>(ancestor))
            m_parentScrollView.emplace_back(scrollView);
    }
}
