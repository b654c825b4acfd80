#pragma once

#include "Vorn/FluidGradient.h"
#include "platform/declarative/ObservableObject.h"
#include "platform/declarative/ObservedObject.h"
#include "platform/declarative/UIHostingController.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// The model the hosted declarative view observes. Every assignment announces
// a change, equal value or not.
class Props : public ObservableObject {
public:
    static std::shared_ptr<Props> create() { return std::make_shared<Props>(); }

    Published<std::vector<Color>> blobs { *this, {} };
    Published<std::vector<Color>> highlights { *this, {} };
    // 1 while the view should animate, 0 otherwise.
    Published<double> speed { *this, 1 };
};

// A fluid gradient on the model's colours and speed.
struct FluidGradientUiView {
    static constexpr double kBlur = 0.75;

    FluidGradient body() const { return FluidGradient(props->blobs, props->highlights, props->speed, kBlur); }
    auto dynamicProperties() { return std::tie(props); }

    ObservedObject<Props> props;
};

// Hosts a declarative view inside the view of the controller it is added to,
// pinned to that view's edges. Released, it leaves its parent and its view
// leaves the hierarchy.
template <class Root>
class Hosting : public UIHostingController<Root> {
public:
    static std::shared_ptr<Hosting> create(Root rootView) { return UIViewController::adopt(new Hosting(std::move(rootView))); }

    ~Hosting() override
    {
        // A parent holds its children, so a released controller has none left;
        // its view may still be in the parent's.
        if (auto view = this->viewIfLoaded())
            view->removeFromSuperview();
    }

    void addTo(const std::shared_ptr<UIViewController>& parent)
    {
        auto self = std::static_pointer_cast<Hosting>(this->shared_from_this());
        parent->addChildViewController(self);
        const auto parentView = parent->view();
        const auto view = this->view();
        parentView->addSubview(view);
        this->didMoveToParentViewController(parent);
        view->setBackgroundColor(UIColor::clearColor());
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        NSLayoutConstraint::activateConstraints({
            view->leadingAnchor().constraintEqualToAnchor(parentView->leadingAnchor()),
            view->trailingAnchor().constraintEqualToAnchor(parentView->trailingAnchor()),
            view->topAnchor().constraintEqualToAnchor(parentView->topAnchor()),
            view->bottomAnchor().constraintEqualToAnchor(parentView->bottomAnchor()),
        });
    }

    void viewWillLayoutSubviews() override
    {
        UIHostingController<Root>::viewWillLayoutSubviews();
        this->updateViewConstraints();
    }

private:
    explicit Hosting(Root rootView)
        : UIHostingController<Root>(std::move(rootView))
    {
    }
};

// Shows a declarative view: loading its view embeds it through a Hosting.
template <class Root>
class ViewController : public UIViewController {
public:
    static std::shared_ptr<ViewController> create(Root uiView) { return adopt(new ViewController(std::move(uiView))); }

    std::string className() const override { return "ViewController"; }
    const Root& uiView() const { return m_uiView; }

    // Replaces whatever this controller showed with `uiView`.
    void embed(const Root& uiView)
    {
        for (const auto& child : childViewControllers())
            child->removeFromParentViewController();
        for (const auto& subview : view()->subviews())
            subview->removeFromSuperview();
        Hosting<Root>::create(uiView)->addTo(self());
    }

    void viewDidLoad() override
    {
        UIViewController::viewDidLoad();
        embed(m_uiView);
    }

private:
    explicit ViewController(Root uiView)
        : m_uiView(std::move(uiView))
    {
    }

    const Root m_uiView;
};

// "FluidGradientReactView": a fluid gradient of the `blobs` and `highlights`
// colours filling the view. It animates (speed 1) only while `isActive` is
// on, the app is in the foreground and the view is in a window, not hidden
// and not transparent, as judged at the last of these events: an `isActive`
// set, a window change, entering the background or the foreground. Otherwise
// the gradient stands still (speed 0). Main thread only.
class FluidGradientReactView : public UIView {
public:
    static constexpr double kTransparentAlpha = 0.001;

    static std::shared_ptr<FluidGradientReactView> create(CGRect frame = CGRectZero);
    ~FluidGradientReactView() override;

    std::string className() const override { return "FluidGradientReactView"; }

    const std::shared_ptr<Props>& props() const { return m_props; }
    bool desiredIsActive() const { return m_desiredIsActive; }
    bool isInForeground() const { return m_isInForeground; }
    bool hasWindowAttachment() const { return m_hasWindowAttachment; }
    bool isActive() const { return m_isActive; }
    // None (a null prop) resets to true.
    void setIsActive(std::optional<bool> isActive);
    const std::optional<Value::Array>& blobs() const { return m_blobs; }
    // None (a null prop) keeps the colours; an empty array clears them. An
    // element that is no colour is left out.
    void setBlobs(std::optional<Value::Array> blobs);
    const std::optional<Value::Array>& highlights() const { return m_highlights; }
    void setHighlights(std::optional<Value::Array> highlights);
    const FluidGradientUiView& pow();
    const std::shared_ptr<ViewController<FluidGradientUiView>>& viewController();

    void updateSpeed();
    void didMoveToWindow() override;

protected:
    void init() override;

private:
    explicit FluidGradientReactView(CGRect frame);

    void onDidEnterBackground();
    void onWillEnterForeground();

    const std::shared_ptr<Props> m_props = Props::create();
    bool m_desiredIsActive = true;
    bool m_isInForeground = true;
    bool m_hasWindowAttachment = false;
    bool m_isActive = true;
    std::optional<Value::Array> m_blobs;
    std::optional<Value::Array> m_highlights;
    std::optional<FluidGradientUiView> m_pow;
    std::shared_ptr<ViewController<FluidGradientUiView>> m_viewController;
};
