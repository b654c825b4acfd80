#pragma once

#include "platform/graphics/Geometry.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIView;
class UIViewController;
class UIWindow;

inline constexpr const char* UISheetPresentationControllerDetentIdentifierMedium = "com.apple.UIKit.medium";
inline constexpr const char* UISheetPresentationControllerDetentIdentifierLarge = "com.apple.UIKit.large";

// What a detent resolver is told about the sheet's current layout.
class UISheetPresentationControllerDetentResolutionContext {
public:
    explicit UISheetPresentationControllerDetentResolutionContext(double maximumDetentValue)
        : m_maximumDetentValue(maximumDetentValue)
    {
    }
    // The greatest height a detent may have: the container's height less its
    // top safe-area inset (Settings::safeAreaInsetTop) and a small gap: 787
    // points on a 390 x 844 phone.
    double maximumDetentValue() const { return m_maximumDetentValue; }

private:
    double m_maximumDetentValue;
};

// A height a page sheet can rest at: the system's medium (half the maximum
// value) and large (the maximum value) detents, or, from iOS 16, a custom
// detent whose resolver gives its height. Resolved heights are kept within
// 0 ... the maximum value; a result that is not a number counts as 0.
class UISheetPresentationControllerDetent {
public:
    using Resolver = std::function<double(const UISheetPresentationControllerDetentResolutionContext& context)>;

    static std::shared_ptr<UISheetPresentationControllerDetent> mediumDetent();
    static std::shared_ptr<UISheetPresentationControllerDetent> largeDetent();
    // iOS 16 or later; callers check the version first, below it this is a
    // programming error.
    static std::shared_ptr<UISheetPresentationControllerDetent> customDetentWithIdentifier(std::string identifier, Resolver resolver);

    const std::string& identifier() const { return m_identifier; }
    // System detents equal each other by identifier; a custom one only itself.
    bool isEqual(const UISheetPresentationControllerDetent& other) const;
    // iOS 16 or later, as customDetentWithIdentifier. A custom detent runs its resolver.
    double resolvedValueInContext(const UISheetPresentationControllerDetentResolutionContext& context) const;

private:
    friend class UISheetPresentationController;
    enum class Kind { Medium, Large, Custom };

    UISheetPresentationControllerDetent(Kind kind, std::string identifier, Resolver resolver);
    double resolve(const UISheetPresentationControllerDetentResolutionContext& context) const;

    Kind m_kind;
    std::string m_identifier;
    Resolver m_resolver;
};

class UISheetPresentationController;

class UISheetPresentationControllerDelegate {
public:
    virtual ~UISheetPresentationControllerDelegate() = default;
    // The user moved the sheet to another detent.
    virtual void sheetPresentationControllerDidChangeSelectedDetentIdentifier(UISheetPresentationController&) { }
};

// The presentation of a page or form sheet (see
// UIViewController::sheetPresentationController). It exists before the
// controller is presented, so detents can be set up first, and stays the
// same object for that controller. Main thread only.
//
// The sheet is laid out, and the detent resolvers run, when it is presented,
// after each animateChanges block, when its window changes size and when the
// user drags it to another detent; before presentation animateChanges still
// resolves the detents against the key window (or the screen), so the values
// are known when the sheet comes up. The sheet rests at the selected detent:
// the first detent with the selected identifier, or the smallest detent when
// there is no selection or it names none of them (the large detent with no
// detents at all). The sheet's view spans the container's width at its
// bottom, rounded at the top by the preferred corner radius (by default
// kDefaultCornerRadius); detents above the largest undimmed one dim the
// container behind it (all of them without one).
class UISheetPresentationController : public std::enable_shared_from_this<UISheetPresentationController> {
public:
    static constexpr double kTopGap = 10;
    static constexpr double kDefaultCornerRadius = 10;
    static constexpr double kDimmingAlpha = 0.4;

    using DetentList = std::vector<std::shared_ptr<UISheetPresentationControllerDetent>>;

    static std::shared_ptr<UISheetPresentationController> create(const std::shared_ptr<UIViewController>& presentedViewController);
    ~UISheetPresentationController();

    std::shared_ptr<UIViewController> presentedViewController() const { return m_presentedViewController.lock(); }

    const DetentList& detents() const { return m_detents; }
    void setDetents(DetentList detents) { m_detents = std::move(detents); }
    const std::optional<std::string>& selectedDetentIdentifier() const { return m_selectedDetentIdentifier; }
    void setSelectedDetentIdentifier(std::optional<std::string> identifier) { m_selectedDetentIdentifier = std::move(identifier); }
    const std::optional<std::string>& largestUndimmedDetentIdentifier() const { return m_largestUndimmedDetentIdentifier; }
    void setLargestUndimmedDetentIdentifier(std::optional<std::string> identifier) { m_largestUndimmedDetentIdentifier = std::move(identifier); }
    bool prefersGrabberVisible() const { return m_prefersGrabberVisible; }
    void setPrefersGrabberVisible(bool visible) { m_prefersGrabberVisible = visible; }
    const std::optional<double>& preferredCornerRadius() const { return m_preferredCornerRadius; }
    void setPreferredCornerRadius(std::optional<double> radius) { m_preferredCornerRadius = radius; }
    bool prefersEdgeAttachedInCompactHeight() const { return m_prefersEdgeAttachedInCompactHeight; }
    void setPrefersEdgeAttachedInCompactHeight(bool attached) { m_prefersEdgeAttachedInCompactHeight = attached; }
    std::shared_ptr<UISheetPresentationControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<UISheetPresentationControllerDelegate>& delegate) { m_delegate = delegate; }

    // Runs `changes` now, then lays the sheet out again.
    void animateChanges(const std::function<void()>& changes);

    // The detent the sheet rests at and its height, as last resolved; none
    // before the first resolution.
    std::optional<std::string> currentDetentIdentifier() const { return m_currentDetentIdentifier; }
    std::optional<double> currentHeight() const { return m_currentHeight; }
    // Whether the container behind the sheet is dimmed at its current detent.
    bool dimsBackground() const;
    // The view that dims the container while presented, or null.
    std::shared_ptr<UIView> dimmingView() const { return m_dimmingView; }

    // What the user does, for tests. Dragging selects the detent of that
    // identifier (when the sheet is presented and has one), lays the sheet
    // out and tells the delegate. Swiping down dismisses the presented
    // controller with animation, unless it is modal in presentation or in
    // the middle of a transition.
    void simulateUserDragToDetent(const std::string& identifier);
    void simulateUserSwipeDown();

private:
    friend class UIViewController;
    friend class UIWindow;

    explicit UISheetPresentationController(const std::shared_ptr<UIViewController>& presentedViewController);

    // Called by UIViewController around the presentation.
    void presentationWillBegin(const std::shared_ptr<UIWindow>& window);
    void dismissalDidEnd();
    // Called by the window after its layout: follows a change of its size.
    void containerDidLayout(UIWindow& window);

    std::shared_ptr<UIWindow> container() const;
    void layout();

    std::weak_ptr<UIViewController> m_presentedViewController;
    std::weak_ptr<UIWindow> m_container;
    DetentList m_detents;
    std::optional<std::string> m_selectedDetentIdentifier;
    std::optional<std::string> m_largestUndimmedDetentIdentifier;
    bool m_prefersGrabberVisible = false;
    std::optional<double> m_preferredCornerRadius;
    bool m_prefersEdgeAttachedInCompactHeight = false;
    std::weak_ptr<UISheetPresentationControllerDelegate> m_delegate;
    std::optional<std::string> m_currentDetentIdentifier;
    std::optional<double> m_currentHeight;
    bool m_dimsBackground = false;
    CGSize m_containerSize;
    std::shared_ptr<UIView> m_dimmingView;
};
