/*
 * Shows JavaScript-built children inside a sheet presented by a DrawerpadViewController. The first
 * component child becomes the container and is moved into the controller's view. Once the sheet
 * view is in a window and the container holds two children, setUpContent treats the first as the
 * content and the second as a footer pinned to the bottom, keeping each constraint in a list so it
 * can be released later. forgetDepartedChildren runs before most work and drops any container,
 * content or footer that has moved away. Props update the controller's configuration, present and
 * dismiss settle promises, and keyboard events move the footer and rebind the scroll view's
 * bottom.
 */
#include "drawerpad/DrawerpadView.h"

#include "framework/Bridge.h"
#include "framework/ScrollComponentView.h"
#include "framework/TouchHandler.h"
#include "framework/UIManager.h"
#include "platform/foundation/Dispatch.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Mark a container, and the content and footer taken from it, with the
// sheet view they belong to, so that their comings and goings reach it.
const char kContainerOwner = 0;
// Only the addresses of these two constants matter: they serve as two distinct keys for associated
// objects.
const char kChildOwner = 0;

std::shared_ptr<DrawerpadView> markedOwner(const UIView& view, const char& key)
{
    // The mark holds a weak_ptr, so a mark never keeps the sheet view alive. The result is null
    // when there is no mark or the owner has gone.
    auto owner = std::static_pointer_cast<std::weak_ptr<DrawerpadView>>(view.associatedObject(&key));
    return owner ? owner->lock() : nullptr;
}

void markOwner(UIView& view, const char& key, const std::shared_ptr<DrawerpadView>& owner)
{
    // Passing a null owner removes the mark.
    view.setAssociatedObject(&key, owner ? std::make_shared<std::weak_ptr<DrawerpadView>>(owner) : nullptr);
}

// Keeps the constraints constrainEdges made in `list`.
DrawerpadView::EdgeConstraints keepIn(NSLayoutConstraint::List& list)
{
    // The lambda holds `list` by reference, so the list has to outlive it; here each list is a
    // member. Null entries, for edges that were not asked for, are skipped.
    return [&list](auto top, auto bottom, auto leading, auto trailing, auto height) {
        for (auto& constraint : { top, bottom, leading, trailing, height }) {
            if (constraint)
                list.push_back(constraint);
        }
    };
}

void release(NSLayoutConstraint::List& constraints)
{
    NSLayoutConstraint::deactivateConstraints(constraints);
    constraints.clear();
}

// These are bit flags, combined with |. kAllEdges is all four of them.
enum RectEdge : unsigned { kTop = 1, kLeading = 2, kBottom = 4, kTrailing = 8, kAllEdges = 15 };

// Heights and the corner radius arrive in single precision; what is then not
// a finite number is none.
std::optional<double> readLength(std::optional<double> value)
{
    if (!value)
        return std::nullopt;
    // Rounding through float turns large values such as 1e39 into infinity, which then reads as
    // none, just as NaN does.
    const double widened = static_cast<float>(*value);
    return std::isfinite(widened) ? std::optional(widened) : std::nullopt;
}

double readHeight(std::optional<double> value)
{
    // A missing or negative height reads as 0.
    return std::max(readLength(value).value_or(0), 0.0);
}

int readIndex(double value, int whenNotANumber)
{
    if (std::isnan(value))
        return whenNotANumber;
    // The value is truncated toward zero and clamped to the int range; for example 2.9 gives 2,
    // -1.5 gives -1 and 1e12 gives INT_MAX.
    return static_cast<int>(std::clamp(std::trunc(value), static_cast<double>(std::numeric_limits<int>::min()), static_cast<double>(std::numeric_limits<int>::max())));
}

double keyWindowBottomInset()
{
    auto window = UIApplication::sharedApplication()->keyWindow();
    // With no key window the inset is 0.
    return window ? window->safeAreaInsets().bottom : 0;
}

std::shared_ptr<UIViewController> outermost(std::shared_ptr<UIViewController> controller)
{
    // The loop climbs parent controllers until none is left, so presentation starts from the
    // top-level controller.
    while (auto parent = controller->parentViewController())
        controller = parent;
    return controller;
}

} // namespace

Promise Promise::from(const PromiseResolver& resolver)
{
    // A missing value resolves with an empty Value, and a missing code or message is rejected as
    // an empty string.
    return Promise([resolver](std::optional<Value> value) { resolver.resolve(value.value_or(Value())); },
        [resolver](std::optional<std::string> code, std::optional<std::string> message, std::optional<Value> error) {
            resolver.reject(code.value_or(""), message.value_or(""), error.value_or(Value()));
        });
}

std::shared_ptr<DrawerpadView> DrawerpadView::create(const std::shared_ptr<Bridge>& bridge)
{
    assertMainThread("DrawerpadView::create");
    // A child joining a container, or content or footer leaving theirs, asks the sheet view to set up again.
    UIView::addDidMoveToSuperviewHook("DrawerpadView.children", [](UIView& view) {
        auto superview = view.superview();
        // When the view has been removed its superview is null, so only the view's own child mark
        // is checked.
        for (const auto& owner : { superview ? markedOwner(*superview, kContainerOwner) : nullptr, markedOwner(view, kChildOwner) }) {
            if (owner)
                owner->setNeedsLayout();
        }
    });
    return adopt(new DrawerpadView(bridge));
}

DrawerpadView::DrawerpadView(const std::shared_ptr<Bridge>& bridge)
    : UIView(CGRectZero)
    , m_bridge(bridge)
    , m_touchHandler(TouchHandler::create(bridge))
    , m_viewController(DrawerpadViewController::create())
{
}

void DrawerpadView::init()
{
    m_viewController->setDelegate(self());
}

DrawerpadView::~DrawerpadView()
{
    // The sheet is going away with this view; no dismissal promise stays pending.
    settleDismissals();
}

void DrawerpadView::insertComponentChild(const std::shared_ptr<UIView>& child, size_t index)
{
    // Every child goes to the ComponentHooks bookkeeping. Only a child that arrives while no
    // container is held becomes the container; any later children stay only in that bookkeeping.
    ComponentHooks::insertComponentChild(child, index);
    if (m_containerView)
        return;
    // The container is moved into the controller's view, so it appears inside the sheet rather
    // than inside this view.
    m_viewController->view()->addSubview(child);
    m_containerView = child;
    markOwner(*child, kContainerOwner, self());
    m_touchHandler->attachToView(child);
    // Each new container gets one initial presentation, made once its set-up finishes.
    m_initialPresentationDue = true;
    setNeedsLayout();
}

void DrawerpadView::removeComponentChild(const std::shared_ptr<UIView>& child)
{
    // Removals of anything other than the current container return here.
    if (!child || child != m_containerView)
        return;
    ComponentHooks::removeComponentChild(child);
    forgetContainer();
}

void DrawerpadView::didUpdateComponentChildren()
{
}

void DrawerpadView::layoutSubviews()
{
    UIView::layoutSubviews();
    // Departed children are cleared first, so needsSetUp judges the current children.
    forgetDepartedChildren();
    // Out of a window there is no controller to present from, so an initial
    // presentation would fail: set-up waits for the window as well.
    if (needsSetUp() && window())
        setUpContent();
}

void DrawerpadView::didMoveToWindow()
{
    UIView::didMoveToWindow();
    if (window() && needsSetUp())
        setNeedsLayout();
}

bool DrawerpadView::needsSetUp() const
{
    // Set-up is wanted while a container exists and either its content or its footer is missing.
    return m_containerView && (!m_contentView || !m_footerView);
}

DrawerpadView::ContainerChildren DrawerpadView::containerChildren() const
{
    ContainerChildren children;
    if (!m_containerView)
        return children;
    auto* hooks = dynamic_cast<ComponentHooks*>(m_containerView.get());
    // A container with component bookkeeping gives its children in component order; otherwise the
    // subviews are used, whose order is not trusted for detecting a swap.
    children.ordered = hooks != nullptr;
    for (auto& child : hooks ? hooks->componentChildren() : m_containerView->subviews()) {
        // Keeps only children that are still inside the container, leaving out the container
        // itself.
        if (child != m_containerView && child->isDescendantOfView(m_containerView))
            children.views.push_back(std::move(child));
    }
    return children;
}

void DrawerpadView::forgetDepartedChildren()
{
    // The container counts as gone once its superview is no longer the controller's loaded view.
    // viewIfLoaded avoids loading that view just to check.
    if (m_containerView && m_containerView->superview() != m_viewController->viewIfLoaded())
        forgetContainer();
    const auto children = containerChildren();
    auto position = [&](const std::shared_ptr<UIView>& view) { return std::find(children.views.begin(), children.views.end(), view); };
    const auto content = position(m_contentView);
    const auto footer = position(m_footerView);
    const auto end = children.views.end();
    // If the footer now comes before the content (for example footer at 0 and content at 1), both
    // are forgotten so the next set-up takes them in the right order.
    const bool swapped = children.ordered && content != end && footer != end && footer < content;
    if (m_contentView && (content == end || swapped))
        forgetContent();
    if (m_footerView && (footer == end || swapped))
        forgetFooter();
}

void DrawerpadView::forgetContainer()
{
    // Content and footer are dropped first, since their constraints and marks were made for this
    // container.
    if (m_contentView)
        forgetContent();
    if (m_footerView)
        forgetFooter();
    release(m_containerConstraints);
    m_touchHandler->detachFromView(m_containerView);
    // This dereferences the container, so it must only be called while a container is held; every
    // caller checks for one.
    markOwner(*m_containerView, kContainerOwner, nullptr);
    m_containerView.reset();
}

void DrawerpadView::forgetContent()
{
    release(m_scrollConstraints);
    // The default bottom is cleared before releasing the keyboard constraint, so
    // restoreDefaultScrollBottom has nothing left to switch back on.
    m_contentScrollViewDefaultBottomConstraint.reset();
    releaseKeyboardConstraint();
    markOwner(*m_contentView, kChildOwner, nullptr);
    m_contentView.reset();
}

void DrawerpadView::forgetFooter()
{
    // The keyboard constraint ties the scroll view to this footer's top, so it is released before
    // the footer goes.
    releaseKeyboardConstraint();
    release(m_footerConstraints);
    m_footerViewBottomConstraint.reset();
    m_footerViewHeightConstraint.reset();
    markOwner(*m_footerView, kChildOwner, nullptr);
    m_footerView.reset();
}

void DrawerpadView::setUpContent()
{
    const auto children = containerChildren().views;
    // With fewer than two children nothing changes and needsSetUp stays true, so a later layout
    // tries again.
    if (children.size() < 2)
        return;
    const auto& content = children[0];
    const auto& footer = children[1];
    // From scratch: what is left of an earlier set-up goes first.
    if (m_contentView)
        forgetContent();
    if (m_footerView)
        forgetFooter();
    release(m_containerConstraints);
    m_contentView = content;
    m_footerView = footer;
    markOwner(*content, kChildOwner, self());
    markOwner(*footer, kChildOwner, self());

    auto controllerView = m_viewController->view();
    // The container fills the controller view on all four edges.
    constrainEdges(*m_containerView, controllerView, kAllEdges, std::nullopt, keepIn(m_containerConstraints));
    const auto keepFooter = keepIn(m_footerConstraints);
    // The footer is pinned to the bottom, leading and trailing edges with a height of 0 at first.
    // Its bottom and height constraints are kept for keyboard and footer-height updates.
    constrainEdges(*m_footerView, controllerView, kBottom | kLeading | kTrailing, 0.0,
        [&](auto top, auto bottom, auto leading, auto trailing, auto height) {
            m_footerViewBottomConstraint = bottom;
            m_footerViewHeightConstraint = height;
            keepFooter(top, bottom, leading, trailing, height);
        });
    // If the keyboard is already up, the footer starts raised by the keyboard's height.
    if (m_keyboardHeight)
        m_footerViewBottomConstraint->setConstant(-*m_keyboardHeight);
    finishContentSetup();
}

void DrawerpadView::finishContentSetup()
{
    if (!m_contentView || !m_footerView)
        return;
    // Holding a strong reference keeps this view alive while the callbacks below run.
    auto self = this->self(); // events and the presentation may call back into JavaScript's teardown
    constrainScrollView();
    // The content's bounds height, less the key window's bottom inset, becomes the content height.
    setContentHeight(m_contentView->bounds().size.height);
    // Also when the height equals the stored one, which may have been an earlier footer's.
    applyFooterHeight(m_footerView->bounds().size.height, FooterHeightUpdate::Always);
    // Once per container: a later set-up (its content or footer replaced) leaves the sheet where it is.
    if (std::exchange(m_initialPresentationDue, false) && m_initialIndex >= 0)
        presentSheet(m_initialIndex, std::nullopt, m_initialIndexAnimated);
    // Runs every time set-up finishes, including a later set-up after content or footer is
    // replaced.
    m_onMount();
}

void DrawerpadView::constrainEdges(UIView& view, const std::shared_ptr<UIView>& target, unsigned edges, std::optional<double> height, const EdgeConstraints& configure)
{
    view.setTranslatesAutoresizingMaskIntoConstraints(false);
    std::shared_ptr<NSLayoutConstraint> top, bottom, leading, trailing, heightConstraint;
    if (edges & kTop)
        top = view.topAnchor().constraintEqualToAnchor(target->topAnchor());
    if (edges & kLeading)
        leading = view.leadingAnchor().constraintEqualToAnchor(target->leadingAnchor());
    if (edges & kBottom)
        bottom = view.bottomAnchor().constraintEqualToAnchor(target->bottomAnchor());
    if (edges & kTrailing)
        trailing = view.trailingAnchor().constraintEqualToAnchor(target->trailingAnchor());
    if (height)
        heightConstraint = view.heightAnchor().constraintEqualToConstant(*height);
    NSLayoutConstraint::activateConstraints({ top, leading, bottom, trailing, heightConstraint });
    // configure receives all five constraints, with null for any that were not requested.
    if (configure)
        configure(top, bottom, leading, trailing, heightConstraint);
}

std::shared_ptr<ScrollComponentView> DrawerpadView::scrollViewInContent() const
{
    // Constraints need a common ancestor: a scroll view outside the content is left alone.
    if (!m_contentScrollView || !m_contentView || m_contentScrollView == m_contentView || !m_contentScrollView->isDescendantOfView(m_contentView))
        return nullptr;
    return m_contentScrollView;
}

void DrawerpadView::constrainScrollView()
{
    auto scrollView = scrollViewInContent();
    if (!scrollView || !m_containerView)
        return;
    // This runs again on every footer-height change and every sheet appearance, so the old
    // constraints are released before new ones are made.
    release(m_scrollConstraints);
    const auto keep = keepIn(m_scrollConstraints);
    // The content fills the container on all edges, and these constraints go into the scroll list
    // too.
    constrainEdges(*m_contentView, m_containerView, kAllEdges, std::nullopt, keep);

    const auto& radius = m_viewController->configuration().cornerRadius;
    // One exact corner radius selects an inset layout: top inset by kScrollTopInset and bottom
    // kScrollBottomInset above the content's bottom. Any other radius pins all edges with only the
    // top inset.
    if (radius && *radius == kScrollLayoutCornerRadius) {
        scrollView->setTranslatesAutoresizingMaskIntoConstraints(false);
        NSLayoutConstraint::List sides {
            scrollView->topAnchor().constraintEqualToAnchor(m_contentView->topAnchor(), kScrollTopInset),
            scrollView->leadingAnchor().constraintEqualToAnchor(m_contentView->leadingAnchor()),
            scrollView->trailingAnchor().constraintEqualToAnchor(m_contentView->trailingAnchor()),
        };
        NSLayoutConstraint::activateConstraints(sides);
        m_scrollConstraints.insert(m_scrollConstraints.end(), sides.begin(), sides.end());
        m_contentScrollViewDefaultBottomConstraint = scrollView->bottomAnchor().constraintEqualToAnchor(m_contentView->bottomAnchor(), -kScrollBottomInset);
        m_contentScrollViewDefaultBottomConstraint->setActive(true);
        m_scrollConstraints.push_back(m_contentScrollViewDefaultBottomConstraint);
    } else {
        // The all-edges bottom is the default bottom too, so the keyboard constraint can take its place.
        constrainEdges(*scrollView, m_contentView, kAllEdges, std::nullopt, [&](auto top, auto bottom, auto leading, auto trailing, auto height) {
            top->setConstant(kScrollTopInset);
            m_contentScrollViewDefaultBottomConstraint = bottom;
            keep(top, bottom, leading, trailing, height);
        });
    }
    // If the keyboard is up, the bottom is tied to the footer straight away.
    if (m_keyboardHeight)
        activateKeyboardConstraint();
}

void DrawerpadView::activateKeyboardConstraint()
{
    auto scrollView = scrollViewInContent();
    if (!scrollView || !m_footerView)
        return;
    // The default bottom is switched off first, so the two bottom constraints are never both
    // active.
    if (m_contentScrollViewDefaultBottomConstraint)
        m_contentScrollViewDefaultBottomConstraint->setActive(false);
    // The constraint is rebuilt only when it is missing or was made for another footer or scroll
    // view; otherwise it is reused.
    if (!m_contentScrollViewKeyboardBottomConstraint || m_keyboardConstraintFooter.lock() != m_footerView
        || m_keyboardConstraintScrollView.lock() != scrollView) {
        if (m_contentScrollViewKeyboardBottomConstraint)
            m_contentScrollViewKeyboardBottomConstraint->setActive(false);
        // The scroll view's bottom is tied to the footer's top with a gap of kKeyboardScrollGap.
        m_contentScrollViewKeyboardBottomConstraint = scrollView->bottomAnchor().constraintEqualToAnchor(m_footerView->topAnchor(), kKeyboardScrollGap);
        m_keyboardConstraintFooter = m_footerView;
        m_keyboardConstraintScrollView = scrollView;
    }
    m_contentScrollViewKeyboardBottomConstraint->setActive(true);
}

void DrawerpadView::keyboardWillAppear(double height)
{
    forgetDepartedChildren();
    // The height is stored even when there is no footer yet, so setUpContent and
    // constrainScrollView can apply it later.
    m_keyboardHeight = height;
    if (!m_footerViewBottomConstraint)
        return;
    m_footerViewBottomConstraint->setConstant(-height);
    auto scrollView = scrollViewInContent();
    if (!scrollView || !m_footerView)
        return;
    activateKeyboardConstraint();
    layoutControllerViewAnimated();
    // Once m_scrolledThing is set, later keyboard appearances skip the offset nudge; nothing in
    // this file clears it.
    if (m_scrolledThing)
        return;
    m_scrolledThing = true;
    const auto& inner = scrollView->scrollView();
    const auto offset = inner->contentOffset();
    // Shifts the content down by kKeyboardScrollOffset without animation.
    inner->setContentOffset(CGPointMake(offset.x, offset.y + kKeyboardScrollOffset), false);
}

void DrawerpadView::keyboardWillDisappear()
{
    forgetDepartedChildren();
    m_keyboardHeight.reset();
    if (!m_footerViewBottomConstraint)
        return;
    m_footerViewBottomConstraint->setConstant(0);
    if (m_contentScrollViewKeyboardBottomConstraint)
        m_contentScrollViewKeyboardBottomConstraint->setActive(false);
    // Turns the default scroll bottom back on now that the keyboard constraint is off.
    restoreDefaultScrollBottom();
    layoutControllerViewAnimated();
}

void DrawerpadView::releaseKeyboardConstraint()
{
    if (!m_contentScrollViewKeyboardBottomConstraint)
        return;
    m_contentScrollViewKeyboardBottomConstraint->setActive(false);
    m_contentScrollViewKeyboardBottomConstraint.reset();
    m_keyboardConstraintFooter.reset();
    m_keyboardConstraintScrollView.reset();
    restoreDefaultScrollBottom();
}

void DrawerpadView::restoreDefaultScrollBottom()
{
    // Only while it still joins the scroll view in the content: a scroll view moved elsewhere shares no ancestor with it.
    auto scrollView = scrollViewInContent();
    // The firstItem check reactivates the default bottom only if it still belongs to the current
    // scroll view.
    if (m_contentScrollViewDefaultBottomConstraint && scrollView && m_contentScrollViewDefaultBottomConstraint->firstItem() == scrollView)
        m_contentScrollViewDefaultBottomConstraint->setActive(true);
}

void DrawerpadView::layoutControllerViewAnimated()
{
    auto controllerView = m_viewController->view();
    // Laying out inside the animation block animates the constraint changes made just before.
    UIView::animateWithDuration(kKeyboardAnimationDuration, [controllerView] { controllerView->layoutIfNeeded(); });
}

void DrawerpadView::setScrollableHandle(std::optional<double> reactTag)
{
    // Cleared first, so a missing or out-of-range tag, or no UI manager, leaves no scroll view.
    m_contentScrollView.reset();
    // NaN fails both range comparisons, so it is rejected too.
    if (!reactTag || !(*reactTag >= std::numeric_limits<int>::min() && *reactTag <= std::numeric_limits<int>::max()))
        return;
    auto bridge = m_bridge.lock();
    auto uiManager = bridge ? bridge->uiManager() : nullptr;
    if (!uiManager)
        return;
    // A view that is not a scroll component casts to null.
    m_contentScrollView = std::dynamic_pointer_cast<ScrollComponentView>(uiManager->viewForReactTag(static_cast<int>(*reactTag)));
}

void DrawerpadView::setMaxHeight(std::optional<double> maxHeight)
{
    auto& config = m_viewController->configuration();
    // Read in single precision, where a huge cap is no cap.
    std::optional<double> value = maxHeight && !std::isnan(*maxHeight) ? std::optional<double>(static_cast<float>(*maxHeight)) : std::nullopt;
    if (value && std::isinf(*value))
        value = *value > 0 ? std::nullopt : std::optional(0.0);
    // Returns early only when a cap is set and unchanged, so clearing the cap always reapplies.
    if (config.maxHeight && config.maxHeight == value)
        return;
    config.maxHeight = value;
    reapply();
}

void DrawerpadView::setSizes(std::optional<Value::Array> sizes)
{
    auto& config = m_viewController->configuration();
    if (!sizes || sizes->empty())
        config.sizes = DrawerpadViewController::Configuration().sizes;
    else
        config.sizes.assign(sizes->begin(), sizes->begin() + static_cast<long>(std::min(sizes->size(), DrawerpadViewController::kMaximumSizes)));
    reapply();
}

void DrawerpadView::setBlurTint(std::optional<std::string> tint)
{
    // The controller maps the tint name to a blur style; no tint removes the effect.
    m_viewController->blurView()->setEffect(tint ? std::optional(UIBlurEffect::effectWithStyle(DrawerpadViewController::tintBlurStyle(*tint))) : std::nullopt);
}

void DrawerpadView::setCornerRadius(std::optional<double> radius)
{
    auto& config = m_viewController->configuration();
    const auto value = readLength(radius);
    // A negative radius becomes 0 and a non-finite one becomes none.
    config.cornerRadius = value ? std::optional(std::max(*value, 0.0)) : std::nullopt;
    // animateSheetChange acts only while the sheet is presented, but the configuration keeps the
    // value either way.
    animateSheetChange([&](UISheetPresentationController& sheet) { sheet.setPreferredCornerRadius(config.cornerRadius); });
}

void DrawerpadView::setGrabber(std::optional<bool> grabber)
{
    auto& config = m_viewController->configuration();
    // Defaults to showing the grabber.
    config.grabber = grabber.value_or(true);
    animateSheetChange([&](UISheetPresentationController& sheet) { sheet.setPrefersGrabberVisible(config.grabber); });
}

void DrawerpadView::setDismissible(std::optional<bool> dismissible)
{
    // When dismissible is false the controller is set as modal in presentation.
    m_viewController->setModalInPresentation(!dismissible.value_or(true));
}

void DrawerpadView::setDimmed(std::optional<bool> dimmed)
{
    auto& config = m_viewController->configuration();
    const bool value = dimmed.value_or(true);
    if (value == config.dimmed)
        return;
    config.dimmed = value;
    animateSheetChange([&](UISheetPresentationController& sheet) { m_viewController->applyDimming(sheet); });
}

void DrawerpadView::setDimmedIndex(std::optional<double> index)
{
    auto& config = m_viewController->configuration();
    // A missing index or NaN reads as 0.
    const int value = readIndex(index.value_or(0), 0);
    if (config.dimmedIndex == value)
        return;
    config.dimmedIndex = value;
    animateSheetChange([&](UISheetPresentationController& sheet) { m_viewController->applyDimming(sheet); });
}

void DrawerpadView::setInitialIndex(std::optional<double> index)
{
    // A missing index reads as -1, which finishContentSetup takes as no initial presentation.
    m_initialIndex = readIndex(index.value_or(-1), -1);
}

void DrawerpadView::setInitialIndexAnimated(std::optional<bool> animated)
{
    m_initialIndexAnimated = animated.value_or(true);
}

void DrawerpadView::setContentHeight(std::optional<double> height)
{
    auto& config = m_viewController->configuration();
    // For example a height of 700 with a bottom inset of 34 gives 666; the result never drops
    // below 0.
    const double value = std::max(readHeight(height) - keyWindowBottomInset(), 0.0);
    if (value == config.contentHeight)
        return;
    config.contentHeight = value;
    reapply();
}

void DrawerpadView::setFooterHeight(std::optional<double> height)
{
    forgetDepartedChildren();
    // On the prop path the footer height is applied only when it differs from the stored one.
    applyFooterHeight(readHeight(height), FooterHeightUpdate::IfChanged);
}

void DrawerpadView::refreshFooterHeight()
{
    forgetDepartedChildren();
    if (m_footerView)
        applyFooterHeight(m_footerView->bounds().size.height, FooterHeightUpdate::IfChanged);
}

void DrawerpadView::applyFooterHeight(double height, FooterHeightUpdate update)
{
    auto& config = m_viewController->configuration();
    // Needs the footer and its height constraint, so nothing happens before setUpContent.
    if (!m_footerView || !m_footerViewHeightConstraint || (update == FooterHeightUpdate::IfChanged && config.footerHeight == height))
        return;
    config.footerHeight = height;
    // A footer with no subviews collapses to a height of 0 and goes behind its siblings. The
    // configuration still records the requested height.
    if (!m_footerView->subviews().empty()) {
        m_containerView->bringSubviewToFront(m_footerView);
        m_footerViewHeightConstraint->setConstant(height);
    } else {
        m_containerView->sendSubviewToBack(m_footerView);
        m_footerViewHeightConstraint->setConstant(0);
    }
    // The scroll constraints are rebuilt after every change to the footer.
    constrainScrollView();
    reapply();
}

void DrawerpadView::enableRefreshControl()
{
    if (m_contentScrollView)
        m_contentScrollView->enableRefreshControl();
}

void DrawerpadView::disableRefreshControl()
{
    if (m_contentScrollView)
        m_contentScrollView->disableRefreshControl();
}

void DrawerpadView::reapply()
{
    // Detents are reconfigured only while presented, at the active index or 0, with no callback.
    if (m_isPresented)
        m_viewController->configureDetents(m_activeIndex.value_or(0), nullptr);
}

void DrawerpadView::animateSheetChange(const std::function<void(UISheetPresentationController&)>& change)
{
    if (!m_isPresented)
        return;
    if (auto sheet = m_viewController->sheetPresentationController())
        sheet->animateChanges([&] { change(*sheet); });
}

std::optional<std::string> DrawerpadView::presentationRefusal(const std::shared_ptr<UIViewController>& owner) const
{
    // While the controller still has a presenter, its last dismissal has not finished.
    if (m_viewController->presentingViewController())
        return "The sheet is still being dismissed; present it again once it has disappeared.";
    auto presenter = outermost(owner);
    // The top-level controller already presents something else.
    if (presenter->presentedViewController())
        return "The sheet cannot be presented: its view controller already presents another view controller.";
    auto presenterView = presenter->viewIfLoaded();
    if (!presenterView || !presenterView->window())
        return "The sheet cannot be presented: its view controller's view is not in a window.";
    return std::nullopt;
}

void DrawerpadView::presentSheet(int index, std::optional<Promise> promise, bool animated)
{
    // Without a promise, a rejection does nothing, so a failed initial presentation from props is
    // silent.
    auto reject = [&](const std::string& message) {
        if (promise)
            promise->reject("Error", message);
    };
    auto owner = UIManager::owningViewController(self());
    if (!owner)
        return reject("No view controller of the UI framework is present to present the sheet from.");
    // The index must fall within the configured sizes.
    if (index < 0 || static_cast<size_t>(index) >= m_viewController->configuration().sizes.size())
        return reject("Size at " + std::to_string(index) + " is not configured.");
    if (m_isPresented && (m_dismissalPending || m_viewController->isBeingDismissed()))
        return reject("The sheet is being dismissed; present it again once it has disappeared.");
    // The refusal checks run only for a first presentation; calling this while presented changes
    // the size instead.
    if (!m_isPresented) {
        if (auto refusal = presentationRefusal(owner))
            return reject(*refusal);
    }

    auto self = this->self();
    m_viewController->configureDetents(index, [&](const SizeInfo& size) {
        // While presented this is a size change, and the promise resolves at once.
        if (m_isPresented) {
            sheetSizeDidChange(size);
            if (promise)
                promise->resolve();
            return;
        }
        // State is set before presenting, so a dismissal requested during presentation sees the
        // sheet as presented and is deferred.
        m_activeIndex = index;
        m_isPresented = true;
        owner->presentViewController(m_viewController, animated,
            [weak = std::weak_ptr<DrawerpadView>(self), weakController = std::weak_ptr<DrawerpadViewController>(m_viewController), size, promise] {
                if (auto view = weak.lock())
                    return view->presentationDidFinish(size, promise);
                // The view went while the sheet came up: nothing is left to take it down later.
                if (promise)
                    promise->resolve();
                if (auto controller = weakController.lock())
                    controller->dismissWithPresented();
            });
    });
}

void DrawerpadView::presentationDidFinish(const SizeInfo& size, const std::optional<Promise>& promise)
{
    auto self = this->self();
    // onPresent fires with the index and value before the promise resolves.
    m_onPresent(Value::Dictionary { { "index", Value(size.index) }, { "value", Value(size.value) } });
    if (promise)
        promise->resolve();
    // A dismissal asked for while the sheet was still appearing starts now.
    if (!m_dismissalPending)
        return;
    m_dismissalPending = false;
    startDismissal();
}

void DrawerpadView::dismissSheet(std::optional<Promise> promise)
{
    if (!m_isPresented) {
        if (promise)
            promise->resolve();
        return;
    }
    // The promise waits in the queue until the sheet disappears.
    if (promise)
        m_dismissPromises.push_back(*promise);
    // During presentation the dismissal is deferred to presentationDidFinish.
    if (m_viewController->isBeingPresented()) {
        m_dismissalPending = true;
        return;
    }
    // If the sheet is already being dismissed, the call just waits with its promise queued.
    if (!m_viewController->isBeingDismissed())
        startDismissal();
}

void DrawerpadView::startDismissal()
{
    m_viewController->dismissWithPresented();
}

void DrawerpadView::settleDismissals()
{
    // The promises are moved out and the list cleared before resolving, so any dismissal made
    // during resolution fills a fresh list.
    auto promises = std::move(m_dismissPromises);
    m_dismissPromises.clear();
    for (const auto& promise : promises)
        promise.resolve();
}

void DrawerpadView::invalidate()
{
    // Invalidation dismisses the sheet without a promise.
    dismissSheet(std::nullopt);
}

void DrawerpadView::sheetWillAppear()
{
    forgetDepartedChildren();
    // The scroll constraints are rebuilt before the sheet appears.
    constrainScrollView();
}

void DrawerpadView::sheetDidDisappear()
{
    auto self = this->self();
    // State is reset before onDismiss, so handlers see the sheet as not presented; queued promises
    // resolve afterwards.
    m_isPresented = false;
    m_activeIndex.reset();
    m_dismissalPending = false;
    m_onDismiss();
    settleDismissals();
}

void DrawerpadView::sheetSizeDidChange(const SizeInfo& size)
{
    // Only a change of index is reported.
    if (m_activeIndex == size.index)
        return;
    m_activeIndex = size.index;
    m_onSizeChange(Value::Dictionary { { "index", Value(size.index) }, { "value", Value(size.value) } });
}

void DrawerpadView::sheetWidthDidChange(double width)
{
    forgetDepartedChildren();
    if (!m_containerView)
        return;
    auto bridge = m_bridge.lock();
    auto uiManager = bridge ? bridge->uiManager() : nullptr;
    if (uiManager)
        uiManager->setSize(CGSizeMake(width, m_containerView->bounds().size.height), m_containerView);
}
