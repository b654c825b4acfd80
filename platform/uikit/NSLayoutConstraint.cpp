/*
 * Builds, activates and resolves equality constraints between view anchors. An anchor makes an
 * inactive constraint. Activation stores a strong reference in the holder view, the nearest common
 * ancestor, and a weak back-reference in each view's anchoring list, stamps an increasing
 * activation number and marks the positioned view's superview for layout. In that superview's
 * layout pass, resolveSubviews turns each active constraint on a subview into a pin value in the
 * superview's coordinates, resolving constrained siblings first, and solveAxis fixes origin and
 * size from the newest pins on each axis. UIView calls dropConstraintsLeaving and referenceMoved
 * when its tree or a frame changes.
 */
#include "platform/uikit/NSLayoutConstraint.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/Fatal.h"
#include "platform/uikit/UIView.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

namespace {

// Reached through Environment::current().shared, so every activation in one environment draws from
// the same counter.
struct ActivationCounter {
    uint64_t last = 0;
};

// Pre-increments, so the first activation gets 1 and a constraint never activated keeps 0, below
// any stamp.
uint64_t nextActivation()
{
    return ++Environment::current().shared<ActivationCounter>().last;
}

void warn(const std::string& message)
{
    Console::writeErrorLine("Warning: " + message);
}

// Default stream formatting, used only in warnings: 0.5 prints as "0.5".
std::string describe(double value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

// Walks `a`'s superview chain, starting with `a`, and returns the first view that
// isDescendantOfView reports `b` to be under; null when no view on the chain contains `b`.
std::shared_ptr<UIView> nearestCommonAncestor(const std::shared_ptr<UIView>& a, const std::shared_ptr<UIView>& b)
{
    for (auto candidate = a; candidate; candidate = candidate->superview())
        if (b->isDescendantOfView(candidate))
            return candidate;
    return nullptr;
}

// Drops `entry` and any released entries.
template <class T>
void eraseWeak(std::vector<std::weak_ptr<T>>& list, const T* entry)
{
    // Also prunes expired entries, so the lists do not keep growing with released constraints.
    std::erase_if(list, [entry](const std::weak_ptr<T>& weak) {
        auto strong = weak.lock();
        return !strong || strong.get() == entry;
    });
}

// Leading, Trailing, Width and CenterX are horizontal; Top, Bottom, Height and CenterY fall to the
// default and are vertical.
bool isHorizontal(NSLayoutAttribute attribute)
{
    switch (attribute) {
    case NSLayoutAttribute::Leading:
    case NSLayoutAttribute::Trailing:
    case NSLayoutAttribute::Width:
    case NSLayoutAttribute::CenterX:
        return true;
    default:
        return false;
    }
}

bool isDimension(NSLayoutAttribute attribute)
{
    return attribute == NSLayoutAttribute::Width || attribute == NSLayoutAttribute::Height;
}

// Where along the extent an edge or centre sits: origin + fraction × size.
double fractionAlong(NSLayoutAttribute attribute)
{
    switch (attribute) {
    case NSLayoutAttribute::Trailing:
    case NSLayoutAttribute::Bottom:
        return 1;
    case NSLayoutAttribute::CenterX:
    case NSLayoutAttribute::CenterY:
        return 0.5;
    default:
        return 0;
    }
}

// Example: origin.x 10 and width 100 give Leading 10, CenterX 60, Trailing 110 and Width 100.
double anchorValue(const CGRect& rect, NSLayoutAttribute attribute)
{
    const bool horizontal = isHorizontal(attribute);
    const double origin = horizontal ? rect.origin.x : rect.origin.y;
    const double size = horizontal ? rect.size.width : rect.size.height;
    return isDimension(attribute) ? size : origin + fractionAlong(attribute) * size;
}

// One anchor's target value on one axis, in the superview's coordinates, with the stamp of the
// constraint that set it.
struct Pin {
    NSLayoutAttribute attribute;
    double value;
    uint64_t activation;
};

// Origin and size on one axis from the two latest pins, keeping what they
// leave open.
void solveAxis(std::vector<Pin> pins, double& origin, double& size)
{
    if (pins.empty())
        return;
    // Newest first, so the loop below sees only the two most recently activated pins.
    std::sort(pins.begin(), pins.end(), [](const Pin& a, const Pin& b) { return a.activation > b.activation; });
    const Pin* position = nullptr;
    const Pin* dimension = nullptr;
    const Pin* otherPosition = nullptr;
    // The first non-dimension pin becomes the position and a second one the other position; the
    // earlier erase of same-attribute pins leaves at most one dimension per axis.
    for (size_t i = 0; i < std::min<size_t>(pins.size(), 2); ++i) {
        const Pin& pin = pins[i];
        if (isDimension(pin.attribute))
            dimension = &pin;
        else if (!position)
            position = &pin;
        else
            otherPosition = &pin;
    }
    // Two positions give the size: Leading 10 and Trailing 110 give (110 − 10) / (1 − 0) = 100;
    // Leading 10 and CenterX 60 give (60 − 10) / (0.5 − 0) = 100. Different attributes on one axis
    // have different fractions, so the divisor is never zero.
    if (dimension)
        size = dimension->value;
    else if (otherPosition)
        size = (otherPosition->value - position->value) / (fractionAlong(otherPosition->attribute) - fractionAlong(position->attribute));
    // A reversed pair, such as Trailing left of Leading, gives a negative size, which becomes 0.
    size = std::max(0.0, size);
    // The origin is taken back from the pin: Trailing 110 with size 100 gives 10. A lone dimension
    // pin leaves the origin unchanged.
    if (position)
        origin = position->value - fractionAlong(position->attribute) * size;
}

} // namespace

// A non-finite constant makes no constraint and returns null. Raw new is needed because the
// constructor is private.
std::shared_ptr<NSLayoutConstraint> NSLayoutAnchorBase::constraintTo(const NSLayoutAnchorBase* anchor, double constant) const
{
    assertMainThread("NSLayoutAnchor::constraintEqualTo");
    if (!std::isfinite(constant)) {
        warn("NSLayoutConstraint: the constant " + describe(constant) + " is not finite; no constraint is made");
        return nullptr;
    }
    return std::shared_ptr<NSLayoutConstraint>(new NSLayoutConstraint(*this, anchor, constant));
}

// With no second anchor, the second attribute mirrors the first. m_hasSecondItem tells a constant
// dimension apart from a second view that was released later.
NSLayoutConstraint::NSLayoutConstraint(const NSLayoutAnchorBase& first, const NSLayoutAnchorBase* second, double constant)
    : m_firstItem(first.m_item)
    , m_secondItem(second ? second->m_item : std::weak_ptr<UIView> {})
    , m_firstAttribute(first.m_attribute)
    , m_secondAttribute(second ? second->m_attribute : first.m_attribute)
    , m_constant(constant)
    , m_hasSecondItem(second != nullptr)
{
}

void NSLayoutConstraint::activateConstraints(const List& constraints)
{
    assertMainThread("NSLayoutConstraint::activateConstraints");
    for (const auto& constraint : constraints)
        if (constraint)
            constraint->activate();
}

void NSLayoutConstraint::deactivateConstraints(const List& constraints)
{
    assertMainThread("NSLayoutConstraint::deactivateConstraints");
    for (const auto& constraint : constraints)
        if (constraint)
            constraint->deactivate(Relayout::Yes);
}

bool NSLayoutConstraint::isActive() const
{
    assertMainThread("NSLayoutConstraint::isActive");
    // False once the holder has been released, even while m_active is still set.
    return m_active && !m_holder.expired();
}

void NSLayoutConstraint::setActive(bool active)
{
    assertMainThread("NSLayoutConstraint::setActive");
    if (active)
        activate();
    else
        deactivate(Relayout::Yes);
}

double NSLayoutConstraint::constant() const
{
    assertMainThread("NSLayoutConstraint::constant");
    return m_constant;
}

void NSLayoutConstraint::setConstant(double constant)
{
    assertMainThread("NSLayoutConstraint::setConstant");
    if (!std::isfinite(constant)) {
        warn("NSLayoutConstraint: the constant " + describe(constant) + " is not finite; the constant stays " + describe(m_constant));
        return;
    }
    // An equal constant returns early and spares a layout pass; an inactive constraint only stores
    // the new value.
    if (constant == m_constant)
        return;
    m_constant = constant;
    if (isActive())
        markForLayout();
}

std::shared_ptr<UIView> NSLayoutConstraint::firstItem() const
{
    assertMainThread("NSLayoutConstraint::firstItem");
    return m_firstItem.lock();
}

std::shared_ptr<UIView> NSLayoutConstraint::secondItem() const
{
    assertMainThread("NSLayoutConstraint::secondItem");
    return m_secondItem.lock();
}

void NSLayoutConstraint::activate()
{
    // Active with a live holder makes this a no-op, so activating twice never registers twice.
    if (m_active) {
        if (!m_holder.expired())
            return;
        deactivate(Relayout::No); // the holder went with its tree: start afresh
    }
    auto first = m_firstItem.lock();
    auto second = m_secondItem.lock();
    if (!first || (m_hasSecondItem && !second)) {
        warn("NSLayoutConstraint: a view of the constraint is gone; it stays inactive");
        return;
    }
    // A constant dimension has only one view, which then holds the constraint itself.
    auto holder = second ? nearestCommonAncestor(first, second) : first;
    if (!holder)
        fatal("NSLayoutConstraint: " + first->description() + " and " + second->description() + " have no common ancestor");
    // When the first item is the holder, and so an ancestor of the second, the second is the view
    // that moves. Example: superview.leading == child.leading + 8 places the child.
    m_positionsSecondItem = second && holder == first && second != first;
    m_holder = holder;
    m_active = true;
    // Reactivation takes a new, higher stamp, so it wins over pins activated in between.
    m_activation = nextActivation();
    // The holder keeps the constraint alive; views keep only weak references, and a constraint on
    // one view is listed once.
    holder->m_constraints.push_back(shared_from_this());
    first->m_anchoringConstraints.push_back(weak_from_this());
    if (second && second != first)
        second->m_anchoringConstraints.push_back(weak_from_this());
    markForLayout();
}

void NSLayoutConstraint::deactivate(Relayout relayout)
{
    if (!m_active)
        return;
    // Ordered before the erase so that this object outlives its removal from the holder's list.
    auto self = shared_from_this(); // the holder may hold the last reference
    m_active = false;
    if (auto holder = m_holder.lock())
        std::erase(holder->m_constraints, self);
    m_holder.reset();
    // Both items are cleared; a null lock from a released view is skipped.
    for (const auto& item : { m_firstItem.lock(), m_secondItem.lock() })
        if (item)
            eraseWeak(item->m_anchoringConstraints, this);
    if (relayout == Relayout::Yes)
        markForLayout();
}

std::shared_ptr<UIView> NSLayoutConstraint::positionedItem() const
{
    return m_positionsSecondItem ? m_secondItem.lock() : m_firstItem.lock();
}

std::shared_ptr<UIView> NSLayoutConstraint::referenceItem() const
{
    return m_positionsSecondItem ? m_firstItem.lock() : m_secondItem.lock();
}

void NSLayoutConstraint::markForLayout() const
{
    auto view = positionedItem();
    // Views placed by their autoresizing mask are not moved by constraints. The superview is the
    // one marked because resolution runs in its layout pass.
    if (!view || view->m_translatesAutoresizingMaskIntoConstraints)
        return;
    if (auto superview = view->superview())
        superview->setNeedsLayout();
}

// The lambda receives itself in order to recurse. `resolved` stops a view from being resolved
// twice and ends recursion when views refer to each other.
void NSLayoutConstraint::resolveSubviews(UIView& superview)
{
    auto container = superview.self();
    std::vector<const UIView*> resolved;
    // Siblings this view is positioned against come first.
    const auto resolve = [&](const auto& resolve, const std::shared_ptr<UIView>& view) -> void {
        if (view->m_translatesAutoresizingMaskIntoConstraints || view->m_anchoringConstraints.empty())
            return;
        if (std::find(resolved.begin(), resolved.end(), view.get()) != resolved.end())
            return;
        resolved.push_back(view.get());
        List constraints;
        for (const auto& weak : view->m_anchoringConstraints) {
            auto constraint = weak.lock();
            // Only constraints that move this view become pins; those that merely read it are
            // skipped.
            if (constraint && constraint->isActive() && constraint->positionedItem() == view)
                constraints.push_back(std::move(constraint));
        }
        for (const auto& constraint : constraints) {
            auto reference = constraint->referenceItem();
            // Only siblings in the same container are resolved first. The container and farther
            // views are read as they stand.
            if (reference && reference != view && reference->m_superview.lock() == container)
                resolve(resolve, reference);
        }
        std::vector<Pin> horizontal, vertical;
        for (const auto& constraint : constraints) {
            const bool second = constraint->m_positionsSecondItem;
            const NSLayoutAttribute attribute = second ? constraint->m_secondAttribute : constraint->m_firstAttribute;
            // When the second item moves, first = second + c becomes second = first − c, which
            // negates the constant.
            double value = second ? -constraint->m_constant : constraint->m_constant;
            if (auto reference = constraint->referenceItem()) {
                const NSLayoutAttribute referenceAttribute = second ? constraint->m_firstAttribute : constraint->m_secondAttribute;
                // A dimension needs only a size, and the container is read in its own coordinates,
                // so both use bounds. Any other view is converted into the container's
                // coordinates, so container.leading + 8 with a bounds origin of 0 gives 8.
                const CGRect rect = isDimension(referenceAttribute) || reference == container ? reference->bounds()
                                                                                               : reference->convertRect(reference->bounds(), container);
                value += anchorValue(rect, referenceAttribute);
            }
            auto& pins = isHorizontal(attribute) ? horizontal : vertical;
            // Of two pins of one anchor, the later.
            std::erase_if(pins, [attribute](const Pin& pin) { return pin.attribute == attribute; });
            pins.push_back({ attribute, value, constraint->m_activation });
        }
        // Starting from the current frame keeps whatever an axis's pins leave open.
        CGRect frame = view->frame();
        solveAxis(std::move(horizontal), frame.origin.x, frame.size.width);
        solveAxis(std::move(vertical), frame.origin.y, frame.size.height);
        const bool finite = std::isfinite(frame.origin.x) && std::isfinite(frame.origin.y) && std::isfinite(frame.size.width)
            && std::isfinite(frame.size.height);
        // A non-finite result is dropped, and an unchanged frame is not set again, which avoids a
        // redundant layout.
        if (finite && !(frame == view->frame()))
            view->setFrame(frame);
    };
    // This flag lets referenceMoved skip re-marking this superview while its own pass moves the
    // siblings.
    superview.m_resolvingConstraints = true;
    for (size_t i = 0; i < superview.m_subviews.size(); ++i)
        resolve(resolve, std::shared_ptr<UIView>(superview.m_subviews[i]));
    superview.m_resolvingConstraints = false;
}

void NSLayoutConstraint::dropConstraintsLeaving(UIView& formerSuperview)
{
    // Runs up from the former superview, because every ancestor may hold a constraint that reached
    // into the departed tree.
    for (auto ancestor = formerSuperview.self(); ancestor; ancestor = ancestor->superview()) {
        List leaving;
        for (const auto& constraint : ancestor->m_constraints) {
            auto first = constraint->m_firstItem.lock();
            auto second = constraint->m_secondItem.lock();
            // A constraint leaves when any of its views is released or no longer lies under this
            // ancestor.
            if (!first || !first->isDescendantOfView(ancestor) || (constraint->m_hasSecondItem && (!second || !second->isDescendantOfView(ancestor))))
                leaving.push_back(constraint);
        }
        // Deactivation erases from ancestor->m_constraints, so matches are collected first and
        // ended only after the scan.
        for (const auto& constraint : leaving)
            constraint->deactivate(Relayout::No);
    }
}

void NSLayoutConstraint::referenceMoved(UIView& view)
{
    // Iterates over a copy, so changes to the anchoring list during the loop cannot disturb it.
    for (const auto& weak : std::vector(view.m_anchoringConstraints)) {
        auto constraint = weak.lock();
        if (!constraint || !constraint->isActive())
            continue;
        auto positioned = constraint->positionedItem();
        // Constraints that move this view itself are skipped, since only views placed against it
        // need to follow.
        if (!positioned || positioned.get() == &view || positioned->m_translatesAutoresizingMaskIntoConstraints)
            continue;
        // The superview's own size change marks it already.
        auto superview = positioned->superview();
        // A superview in the middle of resolution is already placing its siblings in order and is
        // not marked again.
        if (superview && superview.get() != &view && !superview->m_resolvingConstraints)
            superview->setNeedsLayout();
    }
}
