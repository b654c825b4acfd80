#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UISheetPresentationController.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIVisualEffectView.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

// A detent the sheet can rest at: the position of its entry in `sizes` and
// the height it resolved to.
struct SizeInfo {
    int index = 0;
    double value = 0;

    bool operator==(const SizeInfo&) const = default;
};

// What the bottom-sheet view hears from its controller.
class DrawerpadViewControllerDelegate {
public:
    virtual ~DrawerpadViewControllerDelegate() = default;
    virtual void sheetWillAppear() = 0;
    virtual void sheetDidDisappear() = 0;
    virtual void sheetSizeDidChange(const SizeInfo& size) = 0;
    virtual void sheetWidthDidChange(double width) = 0;
    virtual void keyboardWillAppear(double height) = 0;
    virtual void keyboardWillDisappear() = 0;
};

// The controller the bottom-sheet view presents as a page sheet. It turns
// the size entries into the sheet's detents (at most three; "small",
// "medium", "large", "auto", numbers and percentages), selects one, dims,
// paints a blur behind the content, lowers number detents by 200 points
// while the keyboard shows, and closes on a tap outside when not dimmed.
//
// Its view loads when the sheet view puts its container in it; from then
// until the controller goes away it follows the keyboard, presented or not.
// `detentValues` holds what the detents of the current configuration
// resolved to; resolvers run whenever the sheet is laid out, which includes
// each configuration, so a completion of configureDetents sees the value of
// the detent it selected (below iOS 16 only "medium" and "large" have one).
// Main thread only.
class DrawerpadViewController : public UIViewController, public UISheetPresentationControllerDelegate {
public:
    static constexpr size_t kMaximumSizes = 3;
    static constexpr double kKeyboardDetentLift = 200;
    static constexpr double kSmallFraction = 0.25;

    using Detent = UISheetPresentationControllerDetent;
    using DetentResolved = std::function<void(const std::string& identifier, double height)>;
    enum class SystemSize { Large, Medium, Small };

    static std::shared_ptr<DrawerpadViewController> create();
    ~DrawerpadViewController() override;

    std::string className() const override { return "DrawerpadViewController"; }

    std::shared_ptr<DrawerpadViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<DrawerpadViewControllerDelegate>& delegate) { m_delegate = delegate; }

    const std::shared_ptr<UIVisualEffectView>& blurView() const { return m_blurView; }
    const std::map<std::string, SizeInfo>& detentValues() const { return m_detentValues; }
    const std::shared_ptr<UITapGestureRecognizer>& tapGestureRecognizer() const { return m_tapGestureRecognizer; }

    // What the sheet view's props set. Heights are not negative.
    struct Configuration {
        // At most kMaximumSizes entries.
        Value::Array sizes { Value("medium"), Value("large") };
        // Caps every detent.
        std::optional<double> maxHeight;
        // Less the key window's bottom safe-area inset.
        double contentHeight = 0;
        double footerHeight = 0;
        // None: the system's radius.
        std::optional<double> cornerRadius;
        bool grabber = true;
        bool dimmed = true;
        // With `dimmed`: the first detent at which the background dims.
        std::optional<int> dimmedIndex = 0;
    };
    Configuration& configuration() { return m_configuration; }
    const Configuration& configuration() const { return m_configuration; }

    // Rebuilds the sheet's detents from `sizes` and selects entry `index`
    // (the medium detent when out of range). The completion runs before this
    // returns, with the selected detent's SizeInfo, or (index, view height)
    // when none is recorded or there is no sheet.
    void configureDetents(int index, const std::function<void(const SizeInfo&)>& completion);
    void applyDimming(UISheetPresentationController& sheet) const;
    static UIBlurEffectStyle tintBlurStyle(const std::string& name);

    // One detent per size entry; numbers and "auto" and percentages are custom
    // detents from iOS 16, the medium detent before.
    std::shared_ptr<Detent> makeDetent(const Value& size, double contentHeight, std::optional<double> maxHeight, const DetentResolved& detentResolved);
    std::shared_ptr<Detent> makeDetent(SystemSize size, std::optional<double> maxHeight, const DetentResolved& detentResolved, const std::string& fallbackKey);
    // "custom-" and the entry's text: numbers as JavaScript writes them
    // ("custom-300", "custom-300.5"), strings as they are, anything else as JSON.
    static std::string detentKey(const Value& size);

    // Takes this sheet down with whatever it presents above it (the
    // platform's dismissal of a controller that presents something takes down
    // only that). The platform refuses while any of them is coming up or going
    // down, so this waits for that to end. Nothing when not presented.
    void dismissWithPresented();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void sheetPresentationControllerDidChangeSelectedDetentIdentifier(UISheetPresentationController& sheet) override;
    void handleTapOutside(UIGestureRecognizer& recognizer);

private:
    DrawerpadViewController();
    void init() override;

    // The detents for `sizes`, recording resolved values under their positions.
    UISheetPresentationController::DetentList makeDetents(const Value::Array& sizes);
    void keyboardWillShow(const NSNotification& notification);
    void keyboardWillHide();
    void installOutsideTapRecognizer();
    void removeOutsideTapRecognizer();
    bool isInTransitionWithPresented();

    std::weak_ptr<DrawerpadViewControllerDelegate> m_delegate;
    std::shared_ptr<UIVisualEffectView> m_blurView;
    double m_lastViewWidth = 0;
    std::map<std::string, SizeInfo> m_detentValues;
    Configuration m_configuration;
    std::shared_ptr<UITapGestureRecognizer> m_tapGestureRecognizer;
    // A dismissal waits for a transition of this sheet or one above it to end.
    bool m_dismissalWaiting = false;
};
