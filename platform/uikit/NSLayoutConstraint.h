#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class NSLayoutConstraint;
class UIView;

enum class NSLayoutAttribute { Leading, Trailing, Top, Bottom, Width, Height, CenterX, CenterY };

// One edge, centre or dimension of a view, held weakly. The axis types below
// only make constraints with an anchor of their own kind.
class NSLayoutAnchorBase {
public:
    std::shared_ptr<UIView> item() const { return m_item.lock(); }
    NSLayoutAttribute attribute() const { return m_attribute; }

protected:
    NSLayoutAnchorBase(std::weak_ptr<UIView> item, NSLayoutAttribute attribute)
        : m_item(std::move(item))
        , m_attribute(attribute)
    {
    }
    std::shared_ptr<NSLayoutConstraint> constraintTo(const NSLayoutAnchorBase* anchor, double constant) const;

private:
    friend class NSLayoutConstraint;

    std::weak_ptr<UIView> m_item;
    NSLayoutAttribute m_attribute;
};

template <class AnchorType>
class NSLayoutAnchor : public NSLayoutAnchorBase {
public:
    // This anchor equal to `anchor` plus `constant`, inactive. A constant that
    // is not finite makes no constraint (null), with a warning.
    std::shared_ptr<NSLayoutConstraint> constraintEqualToAnchor(const AnchorType& anchor, double constant = 0) const
    {
        return constraintTo(&anchor, constant);
    }

protected:
    using NSLayoutAnchorBase::NSLayoutAnchorBase;
};

class NSLayoutXAxisAnchor : public NSLayoutAnchor<NSLayoutXAxisAnchor> {
    friend class UIView;
    using NSLayoutAnchor::NSLayoutAnchor;
};

class NSLayoutYAxisAnchor : public NSLayoutAnchor<NSLayoutYAxisAnchor> {
    friend class UIView;
    using NSLayoutAnchor::NSLayoutAnchor;
};

class NSLayoutDimension : public NSLayoutAnchor<NSLayoutDimension> {
public:
    // The dimension equal to `constant`, inactive; not finite makes none.
    std::shared_ptr<NSLayoutConstraint> constraintEqualToConstant(double constant) const { return constraintTo(nullptr, constant); }

private:
    friend class UIView;
    using NSLayoutAnchor::NSLayoutAnchor;
};

// "first = second + constant", or "first = constant" for a dimension. Main
// thread only.
//
// An active constraint is held by the nearest common ancestor of its views
// (the view itself when there is one view); it holds its views weakly. It
// positions one view, its first item, or its second when the first is an
// ancestor of the second, and only while that view's
// translatesAutoresizingMaskIntoConstraints is off. It goes inactive when one
// of its views leaves the holder's tree, or with the holder's release.
//
// Frames are resolved in the layout pass of the positioned view's superview,
// before its layoutSubviews: on each axis the two most recently activated of
// that view's anchors fix position and size (one alone keeps the size, or,
// for a dimension, the position). Views the constraint refers to are read as
// they stand, converted to the superview's coordinates; a sibling that is
// positioned by constraints itself is resolved first. The superview lays out
// again when its size changes, when a view it refers to moves or changes
// size, and when a constraint or the switch changes; a move of the superview
// alone does not re-resolve against farther views. Cycles are not supported.
class NSLayoutConstraint : public std::enable_shared_from_this<NSLayoutConstraint> {
public:
    using List = std::vector<std::shared_ptr<NSLayoutConstraint>>;

    // Null entries are skipped.
    static void activateConstraints(const List& constraints);
    static void deactivateConstraints(const List& constraints);

    // Activating after one of the views is released warns and leaves the
    // constraint inactive; activating between views without a common
    // ancestor is a programming error.
    bool isActive() const;
    void setActive(bool active);

    double constant() const;
    // A constant that is not finite is refused with a warning; the old one stays.
    void setConstant(double constant);

    std::shared_ptr<UIView> firstItem() const;
    NSLayoutAttribute firstAttribute() const { return m_firstAttribute; }
    // Null for a constant dimension.
    std::shared_ptr<UIView> secondItem() const;
    NSLayoutAttribute secondAttribute() const { return m_secondAttribute; }

private:
    friend class NSLayoutAnchorBase;
    friend class UIView;

    // A null second anchor makes a constant dimension.
    NSLayoutConstraint(const NSLayoutAnchorBase& first, const NSLayoutAnchorBase* second, double constant);

    void activate();
    enum class Relayout { No, Yes };
    void deactivate(Relayout relayout);
    // The view this constraint sets the frame of, and the one it reads.
    std::shared_ptr<UIView> positionedItem() const;
    std::shared_ptr<UIView> referenceItem() const;
    void markForLayout() const;

    // Called by UIView.
    // Resolves the frames of `superview`'s subviews positioned by constraints.
    static void resolveSubviews(UIView& superview);
    // After a view left `formerSuperview`: ends the constraints held above it
    // that reach into the departed tree.
    static void dropConstraintsLeaving(UIView& formerSuperview);
    // After `view` moved or changed size: the superviews of views positioned
    // against it lay out again.
    static void referenceMoved(UIView& view);

    std::weak_ptr<UIView> m_firstItem;
    std::weak_ptr<UIView> m_secondItem;
    std::weak_ptr<UIView> m_holder;
    NSLayoutAttribute m_firstAttribute;
    NSLayoutAttribute m_secondAttribute;
    double m_constant;
    bool m_hasSecondItem;
    // Set on activation: the first item is an ancestor of the second.
    bool m_positionsSecondItem = false;
    bool m_active = false;
    // Orders activations: the later wins a conflict.
    uint64_t m_activation = 0;
};
