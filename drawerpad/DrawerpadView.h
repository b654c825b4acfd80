#pragma once

#include "drawerpad/DrawerpadViewController.h"
#include "framework/ComponentHooks.h"
#include "framework/DirectEvent.h"
#include "framework/PromiseResolver.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Bridge;
class ScrollComponentView;
class TouchHandler;

// Carries the two halves of one promise through an asynchronous step; the
// sheet never resolves with a value nor rejects with an error.
class Promise {
public:
    using Resolver = std::function<void(std::optional<Value> value)>;
    using Rejecter = std::function<void(std::optional<std::string> code, std::optional<std::string> message, std::optional<Value> error)>;

    Promise(Resolver resolver, Rejecter rejecter)
        : m_resolver(std::move(resolver))
        , m_rejecter(std::move(rejecter))
    {
    }
    static Promise from(const PromiseResolver& resolver);

    void resolve() const { m_resolver(std::nullopt); }
    void reject(const std::string& code, const std::string& message) const { m_rejecter(code, message, std::nullopt); }

private:
    Resolver m_resolver;
    Rejecter m_rejecter;
};

// "DrawerpadView": shows its one child, the container (content first, footer
// second), in a page sheet of its own controller, presented from the
// controller that hosts this view. Nothing shows where the view itself stands.
//
// The container moves into the controller's view when inserted (which loads
// that view). Set-up waits for the first layout in a window at which the
// container has both content and footer: content and footer are pinned,
// measured, the sheet is presented at `initialIndex` when that is 0 or more
// (at a container's first set-up only), and `onMount` is sent.
// Content and footer may change at any time: one that leaves the container
// or moves to another place in it is forgotten with the constraints made for
// it, everywhere they are used, so no constraint ever joins views without a
// common ancestor; set-up runs again at the next layout that finds both.
// A child that joins or leaves the container, or the view reaching a window,
// asks for that layout.
//
// A presentation is checked before it starts (owning controller, index, and
// whether the platform would refuse it), so `isPresented` is only ever true
// for a sheet the platform shows. Dismissals asked for while the sheet is
// still coming up run once it is up; every dismissal promise settles when the
// sheet has disappeared. Layout constraints are remade, not piled up: each
// set-up, appearance and footer change replaces the ones it made before.
// Main thread only.
class DrawerpadView : public UIView, public ComponentHooks, public DrawerpadViewControllerDelegate {
public:
    static constexpr double kScrollTopInset = 40;
    static constexpr double kScrollBottomInset = 100;
    static constexpr double kKeyboardScrollGap = 40;
    static constexpr double kKeyboardScrollOffset = 160;
    static constexpr double kKeyboardAnimationDuration = 0.3;
    static constexpr double kScrollLayoutCornerRadius = 21;

    static std::shared_ptr<DrawerpadView> create(const std::shared_ptr<Bridge>& bridge);
    ~DrawerpadView() override;

    std::string className() const override { return "DrawerpadView"; }

    // Props.
    void setOnMount(DirectEvent event) { m_onMount = std::move(event); }
    void setOnPresent(DirectEvent event) { m_onPresent = std::move(event); }
    void setOnDismiss(DirectEvent event) { m_onDismiss = std::move(event); }
    void setOnSizeChange(DirectEvent event) { m_onSizeChange = std::move(event); }
    void setScrollableHandle(std::optional<double> reactTag);
    void setMaxHeight(std::optional<double> maxHeight);
    // Reset or empty: "medium", "large".
    void setSizes(std::optional<Value::Array> sizes);
    void setBlurTint(std::optional<std::string> tint);
    void setCornerRadius(std::optional<double> radius);
    void setGrabber(std::optional<bool> grabber);
    void setDismissible(std::optional<bool> dismissible);
    void setDimmed(std::optional<bool> dimmed);
    void setDimmedIndex(std::optional<double> index);
    void setInitialIndex(std::optional<double> index);
    void setInitialIndexAnimated(std::optional<bool> animated);
    void setContentHeight(std::optional<double> height);
    void setFooterHeight(std::optional<double> height);

    // Methods.
    void presentSheet(int index, std::optional<Promise> promise, bool animated);
    void dismissSheet(std::optional<Promise> promise);
    void enableRefreshControl();
    void disableRefreshControl();
    void refreshFooterHeight();

    bool isPresented() const { return m_isPresented; }
    std::optional<int> activeIndex() const { return m_activeIndex; }
    const std::shared_ptr<DrawerpadViewController>& viewController() const { return m_viewController; }
    const std::shared_ptr<TouchHandler>& touchHandler() const { return m_touchHandler; }
    std::shared_ptr<UIView> containerView() const { return m_containerView; }
    std::shared_ptr<UIView> contentView() const { return m_contentView; }
    std::shared_ptr<UIView> footerView() const { return m_footerView; }
    std::shared_ptr<ScrollComponentView> contentScrollView() const { return m_contentScrollView; }
    const std::shared_ptr<NSLayoutConstraint>& footerViewBottomConstraint() const { return m_footerViewBottomConstraint; }
    const std::shared_ptr<NSLayoutConstraint>& footerViewHeightConstraint() const { return m_footerViewHeightConstraint; }
    const std::shared_ptr<NSLayoutConstraint>& contentScrollViewDefaultBottomConstraint() const { return m_contentScrollViewDefaultBottomConstraint; }
    const std::shared_ptr<NSLayoutConstraint>& contentScrollViewKeyboardBottomConstraint() const { return m_contentScrollViewKeyboardBottomConstraint; }

    // Framework hooks.
    void insertComponentChild(const std::shared_ptr<UIView>& child, size_t index) override;
    void removeComponentChild(const std::shared_ptr<UIView>& child) override;
    void didUpdateComponentChildren() override;
    void invalidate() override;
    void layoutSubviews() override;
    void didMoveToWindow() override;

    // DrawerpadViewControllerDelegate.
    void sheetWillAppear() override;
    void sheetDidDisappear() override;
    void sheetSizeDidChange(const SizeInfo& size) override;
    void sheetWidthDidChange(double width) override;
    void keyboardWillAppear(double height) override;
    void keyboardWillDisappear() override;

    // Pins this view's edges in `edges` (UIRectEdge bits: top 1, leading 2,
    // bottom 4, trailing 8) to those of `target`, and its height to `height`
    // when given; hands `configure` the constraints made (top, bottom,
    // leading, trailing, height; null where none was made).
    using EdgeConstraints = std::function<void(std::shared_ptr<NSLayoutConstraint> top, std::shared_ptr<NSLayoutConstraint> bottom,
        std::shared_ptr<NSLayoutConstraint> leading, std::shared_ptr<NSLayoutConstraint> trailing, std::shared_ptr<NSLayoutConstraint> height)>;
    static void constrainEdges(UIView& view, const std::shared_ptr<UIView>& target, unsigned edges, std::optional<double> height = std::nullopt,
        const EdgeConstraints& configure = nullptr);

private:
    explicit DrawerpadView(const std::shared_ptr<Bridge>& bridge);
    void init() override;

    std::shared_ptr<DrawerpadView> self() { return std::static_pointer_cast<DrawerpadView>(shared_from_this()); }
    bool needsSetUp() const;
    // The container's children: its component children, in the order
    // JavaScript gave them, or for a container that keeps no such list its
    // subviews, whose order the footer height changes (so not `ordered`).
    struct ContainerChildren {
        std::vector<std::shared_ptr<UIView>> views;
        bool ordered = false;
    };
    ContainerChildren containerChildren() const;
    // A container, content or footer that JavaScript has taken away, or
    // content and footer that have changed places, count as absent from here
    // on, and the constraints made for them go with them. Run first wherever
    // they are used.
    void forgetDepartedChildren();
    void forgetContainer();
    void forgetContent();
    void forgetFooter();
    void setUpContent();
    // The scroll view when it lies inside the content view.
    std::shared_ptr<ScrollComponentView> scrollViewInContent() const;
    void finishContentSetup();
    void constrainScrollView();
    // The scroll view's bottom while the keyboard shows, remade when the footer or scroll view changed.
    void activateKeyboardConstraint();
    void releaseKeyboardConstraint();
    void restoreDefaultScrollBottom();
    void layoutControllerViewAnimated();
    enum class FooterHeightUpdate { IfChanged, Always };
    void applyFooterHeight(double height, FooterHeightUpdate update);
    void reapply();
    void animateSheetChange(const std::function<void(UISheetPresentationController&)>& change);
    // Why the platform would refuse to present the sheet now; none when it would not.
    std::optional<std::string> presentationRefusal(const std::shared_ptr<UIViewController>& owner) const;
    void presentationDidFinish(const SizeInfo& size, const std::optional<Promise>& promise);
    void startDismissal();
    void settleDismissals();

    DirectEvent m_onMount;
    DirectEvent m_onDismiss;
    DirectEvent m_onPresent;
    DirectEvent m_onSizeChange;
    int m_initialIndex = -1;
    bool m_initialIndexAnimated = true;
    bool m_isPresented = false;
    std::optional<int> m_activeIndex;
    std::weak_ptr<Bridge> m_bridge;
    std::shared_ptr<TouchHandler> m_touchHandler;
    std::shared_ptr<DrawerpadViewController> m_viewController;
    std::shared_ptr<UIView> m_containerView;
    std::shared_ptr<UIView> m_contentView;
    std::shared_ptr<UIView> m_footerView;
    std::shared_ptr<NSLayoutConstraint> m_footerViewBottomConstraint;
    std::shared_ptr<NSLayoutConstraint> m_footerViewHeightConstraint;
    std::shared_ptr<NSLayoutConstraint> m_contentScrollViewDefaultBottomConstraint;
    std::shared_ptr<NSLayoutConstraint> m_contentScrollViewKeyboardBottomConstraint;
    std::shared_ptr<ScrollComponentView> m_contentScrollView;
    bool m_scrolledThing = false;

    // What set-up and constrainScrollView made last, by the view they are
    // for, so the next run replaces them and a departing view takes its own.
    NSLayoutConstraint::List m_containerConstraints;
    NSLayoutConstraint::List m_footerConstraints;
    NSLayoutConstraint::List m_scrollConstraints;
    // The views the keyboard constraint was made for.
    std::weak_ptr<UIView> m_keyboardConstraintFooter;
    std::weak_ptr<UIView> m_keyboardConstraintScrollView;
    // While the keyboard shows; a footer set up meanwhile starts above it.
    std::optional<double> m_keyboardHeight;
    // The initial presentation belongs to a container's first set-up.
    bool m_initialPresentationDue = false;
    // A dismissal asked for while the sheet was still coming up.
    bool m_dismissalPending = false;
    std::vector<Promise> m_dismissPromises;
};
