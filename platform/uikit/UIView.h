#pragma once

#include "platform/graphics/Geometry.h"
#include "platform/quartzcore/CALayer.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIGeometry.h"
#include "platform/uikit/UIResponder.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class UIGestureRecognizer;
class UIViewController;
class UIWindow;

// How a view follows its superview's size: each flexible part takes a share
// of the change in proportion to its current length.
enum class UIViewAutoresizing : unsigned {
    None = 0,
    FlexibleLeftMargin = 1u << 0,
    FlexibleWidth = 1u << 1,
    FlexibleRightMargin = 1u << 2,
    FlexibleTopMargin = 1u << 3,
    FlexibleHeight = 1u << 4,
    FlexibleBottomMargin = 1u << 5,
};

constexpr UIViewAutoresizing operator|(UIViewAutoresizing a, UIViewAutoresizing b)
{
    return static_cast<UIViewAutoresizing>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

constexpr UIViewAutoresizing operator&(UIViewAutoresizing a, UIViewAutoresizing b)
{
    return static_cast<UIViewAutoresizing>(static_cast<unsigned>(a) & static_cast<unsigned>(b));
}

// A view and its backing layer, kept in step: frame, bounds and center are the
// layer's geometry, alpha its opacity, and each subview's layer is a sublayer
// of this view's layer, in the same order. A view owns its subviews; the link
// to the superview is weak. Main thread only.
//
// Moving a view calls, in this order: the old superview's willRemoveSubview,
// willMoveToSuperview, willMoveToWindow (on the view and each descendant, only
// when the window changes), didMoveToWindow (likewise), didMoveToSuperview, and
// the new superview's didAddSubview.
//
// Subclasses construct through a protected constructor and make their own
// create(), returning adopt(new T(...)) so that init() runs once the view is owned.
class UIView : public UIResponder {
public:
    static std::shared_ptr<UIView> create(CGRect frame = CGRectZero);
    ~UIView() override;

    virtual std::string className() const { return "UIView"; }
    // "<ClassName: 0x...; frame = (x y; w h)>", as the platform prints a view.
    virtual std::string description() const;

    CGRect frame() const;
    void setFrame(CGRect frame);
    CGRect bounds() const;
    void setBounds(CGRect bounds);
    // Runs after every setFrame() and setBounds(), even one that changes nothing.
    virtual void didAssignBounds() { }
    CGPoint center() const;
    void setCenter(CGPoint center);
    CGAffineTransform transform() const;
    void setTransform(const CGAffineTransform& transform);
    double alpha() const;
    void setAlpha(double alpha);
    bool isHidden() const;
    virtual void setHidden(bool hidden);
    std::optional<UIColor> backgroundColor() const;
    void setBackgroundColor(std::optional<UIColor> color);
    // The view's own tint, else its nearest ancestor's; none is the system's.
    std::optional<UIColor> tintColor() const;
    void setTintColor(std::optional<UIColor> color);
    bool clipsToBounds() const;
    void setClipsToBounds(bool clips);
    long tag() const;
    void setTag(long tag);
    bool isUserInteractionEnabled() const;
    void setUserInteractionEnabled(bool enabled);
    const std::string& nativeID() const;
    void setNativeID(std::string nativeID);
    const std::string& accessibilityIdentifier() const;
    void setAccessibilityIdentifier(std::string identifier);
    // Hides the view and its descendants from assistive technologies.
    bool accessibilityElementsHidden() const;
    void setAccessibilityElementsHidden(bool hidden);

    const std::shared_ptr<CALayer>& layer() const { return m_layer; }

    std::shared_ptr<UIView> superview() const;
    // Back to front.
    std::vector<std::shared_ptr<UIView>> subviews() const;
    // Each of these first takes the view out of its current superview. Adding
    // a view to itself or to one of its descendants is a programming error;
    // a null view is ignored.
    void addSubview(const std::shared_ptr<UIView>& view);
    // The index is clamped to 0...count.
    void insertSubview(const std::shared_ptr<UIView>& view, long index);
    // A sibling that is not a subview puts the view at the back (below) or
    // the front (above).
    void insertSubviewBelow(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& siblingSubview);
    void insertSubviewAbove(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& siblingSubview);
    void removeFromSuperview();
    // Views that are not subviews are left alone.
    void bringSubviewToFront(const std::shared_ptr<UIView>& view);
    void sendSubviewToBack(const std::shared_ptr<UIView>& view);
    // True for the view itself.
    bool isDescendantOfView(const std::shared_ptr<UIView>& view) const;
    // The window at the root of this view's superview chain, or null.
    virtual std::shared_ptr<UIWindow> window() const;

    virtual void willMoveToSuperview(const std::shared_ptr<UIView>& newSuperview);
    virtual void didMoveToSuperview();
    virtual void willMoveToWindow(const std::shared_ptr<UIWindow>& newWindow);
    virtual void didMoveToWindow();
    virtual void didAddSubview(const std::shared_ptr<UIView>& subview);
    virtual void willRemoveSubview(const std::shared_ptr<UIView>& subview);

    // setNeedsLayout() marks the view and asks for the next layout pass: one
    // per turn of the main queue, which visits only the views marked and their
    // superview chains, superviews before subviews, each view at most once (a view marked
    // again once laid out waits for the next pass), then the marked layers. A bounds size
    // change, a change of subviews and being added to a superview mark the view; a view starts
    // marked. layoutIfNeeded() runs the pass now for this view and its subviews, and the layers.
    virtual void layoutSubviews();
    void setNeedsLayout();
    void layoutIfNeeded();
    // The size the view would like within `size`; by default its current size.
    virtual CGSize sizeThatFits(CGSize size) const;

    // On (the default), the view keeps the frame it is given and follows its
    // superview's size changes through its autoresizing mask; off, its
    // frame comes from its layout constraints instead.
    bool translatesAutoresizingMaskIntoConstraints() const;
    void setTranslatesAutoresizingMaskIntoConstraints(bool translates);
    UIViewAutoresizing autoresizingMask() const;
    void setAutoresizingMask(UIViewAutoresizing mask);
    NSLayoutXAxisAnchor leadingAnchor();
    NSLayoutXAxisAnchor trailingAnchor();
    NSLayoutXAxisAnchor centerXAnchor();
    NSLayoutYAxisAnchor topAnchor();
    NSLayoutYAxisAnchor bottomAnchor();
    NSLayoutYAxisAnchor centerYAnchor();
    NSLayoutDimension widthAnchor();
    NSLayoutDimension heightAnchor();
    // The active constraints this view holds, in activation order.
    NSLayoutConstraint::List constraints() const;

    // Between this view's coordinates (its bounds) and another view's, in any
    // tree or window. A null view stands for this view's window, or for the
    // root of its tree when it is in none.
    CGPoint convertPoint(CGPoint point, const std::shared_ptr<UIView>& toView) const;
    CGPoint convertPointFrom(CGPoint point, const std::shared_ptr<UIView>& fromView) const;
    CGRect convertRect(CGRect rect, const std::shared_ptr<UIView>& toView) const;
    CGRect convertRectFrom(CGRect rect, const std::shared_ptr<UIView>& fromView) const;

    // Drawing the view as the screen showed it: its layer tree's values at
    // the last display frame. Yes runs the pending layout pass first.
    enum class AfterScreenUpdates { No, Yes };
    // Into the current image context, the bounds scaled into `rect`; false
    // when there is no context.
    bool drawViewHierarchyInRect(CGRect rect, AfterScreenUpdates afterUpdates);
    // A new plain view of the bounds' size whose layer shows an image of this
    // view at the screen's scale; null when the bounds are empty or the
    // image would be over the pixel budget.
    std::shared_ptr<UIView> snapshotViewAfterScreenUpdates(AfterScreenUpdates afterUpdates);

    // How far the window's safe area lies inside this view's bounds on each
    // side (never past the bounds); zero outside a window. Transforms are
    // not taken into account.
    virtual UIEdgeInsets safeAreaInsets() const;

    // Runs `animations` at once; the changes it makes to views' frame,
    // bounds, center, alpha and transform (layout passes it runs included)
    // then animate from the values before over `seconds` of clock time,
    // eased in and out, each replacing an animation of the same property
    // still running. `completion` runs on the display frame on which they
    // have all ended, with whether they all ran to their end. A duration
    // that is not finite and above 0 makes the changes without animation;
    // the completion then comes on the next frame. Blocks may nest.
    static void animateWithDuration(double seconds, std::function<void()> animations, std::function<void(bool finished)> completion = nullptr);

    // The frontmost visible, interactive descendant (or this view) containing
    // `point`, given in this view's coordinates. Not virtual: one walk down
    // the tree asks each view's pointInside() in turn.
    std::shared_ptr<UIView> hitTest(CGPoint point);
    virtual bool pointInside(CGPoint point) const;

    std::shared_ptr<UIResponder> nextResponder() const override;

    // The view holds its recognisers. Adding one takes it from the view it
    // was on; removing one, or the view leaving its window, cancels its
    // gesture. Null and foreign recognisers are ignored.
    void addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    void removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    std::vector<std::shared_ptr<UIGestureRecognizer>> gestureRecognizers() const;

    // Process-wide hooks, for code that must follow every view: each runs for
    // every view right after that view's own didMoveToSuperview() or
    // didMoveToWindow(), for the rest of the process. A hook is installed at
    // most once per name; the call says whether this one was.
    using Hook = std::function<void(UIView&)>;
    static bool addDidMoveToSuperviewHook(const std::string& name, Hook hook);
    static bool addDidMoveToWindowHook(const std::string& name, Hook hook);

    // Values that other code attaches to the view under a key of its own (the
    // key fixes the value's type), released with the view. A null value
    // removes the entry.
    std::shared_ptr<void> associatedObject(const void* key) const;
    void setAssociatedObject(const void* key, std::shared_ptr<void> value);

protected:
    // A null layer gets a plain CALayer.
    explicit UIView(CGRect frame, std::shared_ptr<CALayer> layer = nullptr);

    template <class T>
    static std::shared_ptr<T> adopt(T* view)
    {
        std::shared_ptr<T> owned(view);
        static_cast<UIView*>(owned.get())->init(); // through the base: overrides may be protected
        return owned;
    }
    // Runs once, right after the view is owned by a shared_ptr.
    virtual void init() { }

    std::shared_ptr<UIWindow> responderWindow() const override { return window(); }
    // The insets of `rect` that lie outside `safeArea`, both in one space.
    static UIEdgeInsets safeAreaInsetsWithin(CGRect rect, CGRect safeArea);
    std::shared_ptr<UIView> self() { return std::static_pointer_cast<UIView>(shared_from_this()); }
    std::shared_ptr<const UIView> self() const { return std::static_pointer_cast<const UIView>(shared_from_this()); }

private:
    friend class UIViewController;
    friend class NSLayoutConstraint;

    // Moves `view` here, at the index `locate` gives once the view is out of
    // this view's subviews.
    void placeSubview(const std::shared_ptr<UIView>& subview, const std::function<size_t()>& locate);
    void placeLayer(const UIView& view, size_t index);
    void detachSubview(UIView& view);
    static void forEachInSubtree(UIView& view, const std::function<void(UIView&)>& visit);
    static void notifyWillMoveToWindow(UIView& view, const std::shared_ptr<UIWindow>& newWindow);
    // Before anyone hears of the move, every view below answers the new window.
    static void setWindow(UIView& view, const std::shared_ptr<UIWindow>& window);
    static void notifyDidMoveToWindow(UIView& view);
    // Inside an animation block, notes the layer's values of the key paths
    // ("position", "bounds", "opacity", "transform") before the block first changes them.
    void willChange(std::initializer_list<const char*> keyPaths);
    void sizeDidChange(CGSize oldSize);
    void autoresize(CGSize oldSuperviewSize, CGSize newSuperviewSize);
    bool needsLayoutPass() const { return m_needsLayout || !m_subviewsNeedingLayout.empty(); }
    // Lists the view with its superview, and so on up the chain until a view
    // already listed; a view without superview waits for the next pass.
    void queueForLayout();
    void queueIfNeedsLayout();
    // After a change of superview.
    void relistForLayout();
    static void layOut(UIView& top);
    static void runScheduledLayout();

    std::shared_ptr<CALayer> m_layer;
    // Released after the subviews, as the platform releases them last.
    std::vector<std::pair<const void*, std::shared_ptr<void>>> m_associatedObjects;
    std::weak_ptr<UIView> m_superview;
    // The window at the root of the superview chain, kept as views move:
    // asking costs nothing however deep the view sits.
    std::weak_ptr<UIWindow> m_window;
    std::vector<std::shared_ptr<UIView>> m_subviews;
    std::vector<std::shared_ptr<UIGestureRecognizer>> m_gestureRecognizers;
    // Set when this view is a controller's root view; makes the controller
    // the next responder.
    std::weak_ptr<UIViewController> m_viewController;
    long m_tag = 0;
    bool m_userInteractionEnabled = true;
    bool m_needsLayout = true;
    // Listed in the superview's m_subviewsNeedingLayout, or waiting for the
    // next pass when there is no superview. A listed view's superview is listed too.
    bool m_layoutQueued = false;
    uint64_t m_layoutPass = 0;
    // Some entries may be stale (released, moved away, laid out already); a pass skips them.
    std::vector<std::weak_ptr<UIView>> m_subviewsNeedingLayout;
    std::string m_nativeID;
    std::string m_accessibilityIdentifier;
    std::optional<UIColor> m_tintColor;
    // Held here as the nearest common ancestor of their views.
    NSLayoutConstraint::List m_constraints;
    // The active constraints naming this view, wherever they are held.
    std::vector<std::weak_ptr<NSLayoutConstraint>> m_anchoringConstraints;
    UIViewAutoresizing m_autoresizingMask = UIViewAutoresizing::None;
    bool m_translatesAutoresizingMaskIntoConstraints = true;
    // While this view resolves its subviews' frames: their moves need no
    // further layout of it.
    bool m_resolvingConstraints = false;
    bool m_accessibilityElementsHidden = false;
};
