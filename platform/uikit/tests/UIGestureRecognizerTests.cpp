/*
 * Checks how touches sent to a window reach gesture recognisers. Hit testing chooses the deepest
 * view that can take the touch, the recognisers of that view and its ancestors fire deepest first,
 * and each target reads the location in its recogniser's own view. Further tests cover when a tap
 * fails, what recognisers hold weakly, moving and cancelling a recogniser, and how pinch scale and
 * pan translation are computed. Target and ValueTarget turn each action into a log line, and
 * DragRecognizer is a minimal continuous gesture. The fixture's window holds panel, which holds
 * button, so window point (115, 215) is (15, 15) in panel and (5, 5) in button.
 */
#include "platform/uikit/UIGestureRecognizer.h"

#include "platform/foundation/TestEnvironment.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Gives the lowercase state word used in log lines; "?" is returned only for a value none of the
// cases name.
std::string stateName(UIGestureRecognizerState state)
{
    switch (state) {
    case UIGestureRecognizerState::Possible:
        return "possible";
    case UIGestureRecognizerState::Began:
        return "began";
    case UIGestureRecognizerState::Changed:
        return "changed";
    case UIGestureRecognizerState::Ended:
        return "ended";
    case UIGestureRecognizerState::Cancelled:
        return "cancelled";
    case UIGestureRecognizerState::Failed:
        return "failed";
    }
    return "?";
}

// Logs "<name> <state> <x>,<y>" for each action, the location in its recogniser's view.
class Target {
public:
    Target(std::string name, Log& log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }
    void handle(UIGestureRecognizer& recognizer)
    {
        // The location is in the recogniser's view, not the target's, so one touch at (115, 215)
        // reads 5,5 for a recogniser on button and 15,15 for one on panel.
        const CGPoint at = recognizer.locationInView(recognizer.view());
        std::ostringstream out;
        out << m_name << ' ' << stateName(recognizer.state()) << ' ' << at.x << ',' << at.y;
        m_log.push_back(out.str());
    }

private:
    std::string m_name;
    Log& m_log;
};

// A continuous gesture: begins when a finger touches, changes as it moves,
// ends when it lifts.
class DragRecognizer : public UIGestureRecognizer {
public:
    static std::shared_ptr<DragRecognizer> create() { return std::shared_ptr<DragRecognizer>(new DragRecognizer); }

protected:
    // Touching down begins the gesture at once, with no movement needed, so the first move already
    // reports changed.
    void touchesBegan(const std::vector<UITouch>&) override { setState(UIGestureRecognizerState::Began); }
    void touchesMoved(const std::vector<UITouch>&) override { setState(UIGestureRecognizerState::Changed); }
    void touchesEnded(const std::vector<UITouch>&) override { setState(UIGestureRecognizerState::Ended); }
};

class Delegate : public UIGestureRecognizerDelegate {
public:
    // Both answers default to yes; tests flip them to refuse touches or to refuse beginning.
    bool receive = true;
    bool begin = true;
    bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer&, const UITouch&) override { return receive; }
    bool gestureRecognizerShouldBegin(UIGestureRecognizer&) override { return begin; }
};

// A visible window with a panel at (100, 200) and a button inside it at (10, 10).
class UIGestureRecognizerTest : public ::testing::Test {
protected:
    UIGestureRecognizerTest()
    {
        // The window is made key and visible before the views go in; the last test shows a hidden
        // window takes no touches.
        window->makeKeyAndVisible();
        window->addSubview(panel);
        panel->addSubview(button);
    }

    // The view keeps the recogniser, and the return value lets the test inspect it or remove it.
    std::shared_ptr<UITapGestureRecognizer> tapOn(const std::shared_ptr<UIView>& view, const std::shared_ptr<Target>& target)
    {
        auto tap = UITapGestureRecognizer::create();
        tap->addTarget(target, &Target::handle);
        view->addGestureRecognizer(tap);
        return tap;
    }

    TestEnvironment env;
    Log log;
    std::shared_ptr<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 390, 844));
    // Covers window x 100 to 300 and y 200 to 300.
    std::shared_ptr<UIView> panel = UIView::create(CGRectMake(100, 200, 200, 100));
    // Covers panel x 10 to 60 and y 10 to 40, which is window x 110 to 160 and y 210 to 240.
    std::shared_ptr<UIView> button = UIView::create(CGRectMake(10, 10, 50, 30));
    std::shared_ptr<Target> panelTarget = std::make_shared<Target>("panel", log);
    std::shared_ptr<Target> buttonTarget = std::make_shared<Target>("button", log);
};

} // namespace

TEST_F(UIGestureRecognizerTest, ATapReachesTheRecognisersOfTheHitViewAndItsAncestorsWithItsLocation)
{
    auto panelTap = tapOn(panel, panelTarget);
    auto buttonTap = tapOn(button, buttonTarget);
    // The list holds only the recognisers added to button itself, not panel's.
    EXPECT_EQ(button->gestureRecognizers(), std::vector<std::shared_ptr<UIGestureRecognizer>> { buttonTap });
    EXPECT_EQ(buttonTap->view(), button);
    EXPECT_TRUE(buttonTap->cancelsTouchesInView());

    window->simulateTap(CGPointMake(115, 215));
    EXPECT_EQ(log, (Log { "button ended 5,5", "panel ended 15,15" })) << "deepest first";
    // After ending, the recogniser returns to possible.
    EXPECT_EQ(buttonTap->state(), UIGestureRecognizerState::Possible) << "ready for the next tap";
    EXPECT_EQ(buttonTap->locationInView(nullptr), CGPointMake(115, 215)) << "the last touch, in the window";

    log.clear();
    // (250, 250) is inside panel at (150, 50) but outside button; (20, 20) is outside panel, so
    // nothing is logged for it.
    window->simulateTap(CGPointMake(250, 250));
    window->simulateTap(CGPointMake(20, 20));
    EXPECT_EQ(log, Log { "panel ended 150,50" }) << "outside the button, then outside the panel";
}

// What hitTest passes over does not take the touch: it goes to the view behind.
TEST_F(UIGestureRecognizerTest, HiddenTransparentAndNonInteractiveViewsLetTouchesThrough)
{
    const std::vector<std::pair<std::string, std::function<void(UIView&)>>> cases = {
        { "hidden", [](UIView& view) { view.setHidden(true); } },
        { "transparent", [](UIView& view) { view.setAlpha(0); } },
        { "not interactive", [](UIView& view) { view.setUserInteractionEnabled(false); } },
    };
    for (const auto& [name, change] : cases) {
        // Same size as panel and on top of it, so without the change it would take the tap at its
        // own (50, 50).
        auto cover = UIView::create(CGRectMake(0, 0, 200, 100));
        panel->addSubview(cover);
        tapOn(cover, std::make_shared<Target>("cover", log));
        tapOn(panel, panelTarget);
        change(*cover);
        log.clear();
        window->simulateTap(CGPointMake(150, 250));
        EXPECT_EQ(log, Log { "panel ended 50,50" }) << name;
        cover->removeFromSuperview();
        // Removes the only recogniser on panel, the one added in this iteration; the cover's own
        // tap leaves with the cover.
        panel->removeGestureRecognizer(panel->gestureRecognizers().front());
    }
    window->setHidden(true);
    log.clear();
    window->simulateTap(CGPointMake(150, 250));
    EXPECT_TRUE(log.empty()) << "a hidden window takes no touches";
}

TEST_F(UIGestureRecognizerTest, ATapFailsWhenTheFingerWandersOrASecondJoinsOrTheDelegateSaysNo)
{
    auto tap = tapOn(button, buttonTarget);
    auto delegate = std::make_shared<Delegate>();
    tap->setDelegate(delegate);

    window->sendTouch(UITouchPhase::Began, CGPointMake(115, 215));
    // Offset (7, 7) from touch-down, about 9.9 points, stays within the allowance.
    window->sendTouch(UITouchPhase::Moved, CGPointMake(122, 222));
    EXPECT_EQ(tap->state(), UIGestureRecognizerState::Possible) << "within 10 points";
    // An offset of 15 points fails the tap, and returning to the start does not revive it.
    window->sendTouch(UITouchPhase::Moved, CGPointMake(130, 215));
    EXPECT_EQ(tap->state(), UIGestureRecognizerState::Failed) << "and stays failed while the finger is down";
    window->sendTouch(UITouchPhase::Moved, CGPointMake(115, 215));
    window->sendTouch(UITouchPhase::Ended, CGPointMake(115, 215));
    // Lifting the finger resets a failed tap to possible.
    EXPECT_EQ(tap->state(), UIGestureRecognizerState::Possible);

    // The third argument identifies the finger; a second finger down fails the tap, so this pair
    // logs nothing.
    window->sendTouch(UITouchPhase::Began, CGPointMake(115, 215), 1);
    window->sendTouch(UITouchPhase::Began, CGPointMake(120, 220), 2);
    window->sendTouch(UITouchPhase::Ended, CGPointMake(115, 215), 1);
    window->sendTouch(UITouchPhase::Ended, CGPointMake(120, 220), 2);

    // Refusing to begin, refusing the touch and disabling each stop the tap, as the empty log
    // below confirms for all three.
    delegate->begin = false;
    window->simulateTap(CGPointMake(115, 215));
    delegate->begin = true;
    delegate->receive = false;
    window->simulateTap(CGPointMake(115, 215));
    tap->setEnabled(false);
    delegate->receive = true;
    window->simulateTap(CGPointMake(115, 215));
    EXPECT_TRUE(log.empty());

    tap->setEnabled(true);
    // Finger 7 lifts with no touch-down first and is ignored. Its second touch-down at (300, 300)
    // is also ignored, so the lift at the first point completes a tap.
    window->sendTouch(UITouchPhase::Ended, CGPointMake(115, 215), 7);
    window->sendTouch(UITouchPhase::Began, CGPointMake(115, 215), 7);
    window->sendTouch(UITouchPhase::Began, CGPointMake(300, 300), 7);
    window->sendTouch(UITouchPhase::Ended, CGPointMake(115, 215), 7);
    EXPECT_EQ(log, Log { "button ended 5,5" }) << "a lift with no touch-down and a second touch-down of one finger are ignored";
}

TEST_F(UIGestureRecognizerTest, TargetsDelegateAndViewAreHeldWeakly)
{
    auto tap = tapOn(button, buttonTarget);
    // The same tap now has two targets, button's and panel's.
    tap->addTarget(panelTarget, &Target::handle);
    std::weak_ptr<Target> weakTarget = buttonTarget;
    std::weak_ptr<Delegate> weakDelegate;
    {
        auto delegate = std::make_shared<Delegate>();
        delegate->receive = false;
        tap->setDelegate(delegate);
        // The delegate refuses touches but is destroyed when the block ends, since the recogniser
        // does not own it.
        weakDelegate = delegate;
    }
    buttonTarget.reset();
    EXPECT_TRUE(weakTarget.expired());
    EXPECT_TRUE(weakDelegate.expired());
    EXPECT_EQ(tap->delegate(), nullptr);

    window->simulateTap(CGPointMake(115, 215));
    // The location is still read in button, the recogniser's view, so panel's target logs 5,5.
    EXPECT_EQ(log, Log { "panel ended 5,5" }) << "the released target is skipped, the released delegate no longer refuses";

    std::weak_ptr<UIView> weakButton = button;
    // Removing button from panel and dropping the test's pointer leaves it with no owner, the
    // recogniser included.
    button->removeFromSuperview();
    button.reset();
    EXPECT_TRUE(weakButton.expired()) << "the recogniser does not keep its view";
    EXPECT_EQ(tap->view(), nullptr);
}

TEST_F(UIGestureRecognizerTest, AddingToAnotherViewMovesTheRecogniser)
{
    auto tap = tapOn(button, buttonTarget);
    // Adding to panel takes the tap off button. The log line still says button because that is the
    // target's name, and the location is now in panel.
    panel->addGestureRecognizer(tap);
    EXPECT_TRUE(button->gestureRecognizers().empty());
    EXPECT_EQ(tap->view(), panel);
    window->simulateTap(CGPointMake(250, 250));
    EXPECT_EQ(log, Log { "button ended 150,50" });
}

// However the gesture loses its view, an ongoing one is cancelled (its
// targets hear it) and the finger's later phases reach it no more.
TEST_F(UIGestureRecognizerTest, AGestureUnderWayIsCancelledWhenItLosesItsView)
{
    const std::vector<std::pair<std::string, std::function<void(const std::shared_ptr<UIGestureRecognizer>&)>>> cases = {
        { "view leaves the window", [this](auto&) { button->removeFromSuperview(); } },
        { "an ancestor leaves the window", [this](auto&) { panel->removeFromSuperview(); } },
        { "recogniser removed", [this](auto& drag) { button->removeGestureRecognizer(drag); } },
        { "recogniser disabled", [](auto& drag) { drag->setEnabled(false); } },
    };
    for (const auto& [name, interrupt] : cases) {
        // Each case removes something, so the views and a fresh drag are put back before it runs.
        window->addSubview(panel);
        panel->addSubview(button);
        for (const auto& previous : button->gestureRecognizers())
            button->removeGestureRecognizer(previous);
        auto drag = DragRecognizer::create();
        drag->addTarget(buttonTarget, &Target::handle);
        button->addGestureRecognizer(drag);
        log.clear();
        // Touch-down is at button (5, 5), and the move to (135, 225) is button (25, 15), giving
        // the first two log lines.
        window->sendTouch(UITouchPhase::Began, CGPointMake(115, 215));
        window->sendTouch(UITouchPhase::Moved, CGPointMake(135, 225));
        // Whatever the interruption, the drag is back to possible at once and its target has
        // already heard cancelled.
        interrupt(drag);
        EXPECT_EQ(drag->state(), UIGestureRecognizerState::Possible) << name;
        window->sendTouch(UITouchPhase::Moved, CGPointMake(140, 230));
        window->sendTouch(UITouchPhase::Ended, CGPointMake(140, 230));
        ASSERT_EQ(log.size(), 3u) << name;
        EXPECT_EQ(log[0], "button began 5,5") << name;
        EXPECT_EQ(log[1], "button changed 25,15") << name;
        // Only the first 16 characters, "button cancelled", are compared; the location after the
        // view is lost is not checked.
        EXPECT_EQ(log[2].substr(0, 16), "button cancelled") << name;
        EXPECT_EQ(drag->state(), UIGestureRecognizerState::Possible) << name;
    }
}

namespace {

// Logs "<state> <value>" for each action of one recogniser.
template <class Recognizer>
class ValueTarget {
public:
    ValueTarget(Log& log, std::function<std::string(Recognizer&)> value)
        : m_log(log)
        , m_value(std::move(value))
    {
    }
    void handle(UIGestureRecognizer& recognizer)
    {
        // The recogniser is cast to Recognizer, so a ValueTarget must be attached only to
        // recognisers of that type.
        m_log.push_back(stateName(recognizer.state()) + ' ' + m_value(static_cast<Recognizer&>(recognizer)));
    }

private:
    Log& m_log;
    std::function<std::string(Recognizer&)> m_value;
};

// Prints with stream defaults, so whole numbers appear without decimals, such as "10,0" or
// "-5,10".
std::string text(CGPoint point)
{
    std::ostringstream out;
    out << point.x << ',' << point.y;
    return out.str();
}

} // namespace

TEST_F(UIGestureRecognizerTest, APinchScalesByTheDistanceOfItsFirstTwoFingers)
{
    auto pinch = UIPinchGestureRecognizer::create();
    // to_string gives six decimals and the first four characters are kept, so 0.250000 becomes
    // "0.25".
    auto target = std::make_shared<ValueTarget<UIPinchGestureRecognizer>>(log, [](auto& pinch) { return std::to_string(pinch.scale()).substr(0, 4); });
    pinch->addTarget(target, &ValueTarget<UIPinchGestureRecognizer>::handle);
    panel->addGestureRecognizer(pinch);

    window->sendTouch(UITouchPhase::Began, CGPointMake(150, 250), 0);
    window->sendTouch(UITouchPhase::Moved, CGPointMake(160, 250), 0);
    EXPECT_TRUE(log.empty()) << "one finger is no pinch";
    // The first two fingers are now 0 at (160, 250) and 1 at (180, 250), 20 points apart; that
    // distance is scale 1. Nothing is logged until one of them moves.
    window->sendTouch(UITouchPhase::Began, CGPointMake(180, 250), 1);
    window->sendTouch(UITouchPhase::Began, CGPointMake(250, 280), 2);
    window->sendTouch(UITouchPhase::Moved, CGPointMake(200, 280), 2);
    EXPECT_TRUE(log.empty()) << "a third finger is ignored";
    // Distances of 40, 100 and 5 points give scales 2, 5 and 0.25; the lift of finger 0 ends the
    // pinch at the last scale.
    window->sendTouch(UITouchPhase::Moved, CGPointMake(200, 250), 1);
    window->sendTouch(UITouchPhase::Moved, CGPointMake(260, 250), 1);
    window->sendTouch(UITouchPhase::Moved, CGPointMake(165, 250), 1);
    window->sendTouch(UITouchPhase::Ended, CGPointMake(165, 250), 0);
    EXPECT_EQ(log, (Log { "began 2.00", "changed 5.00", "changed 0.25", "ended 0.25" }));
    window->sendTouch(UITouchPhase::Ended, CGPointMake(165, 250), 1);
    window->sendTouch(UITouchPhase::Ended, CGPointMake(200, 280), 2);
    EXPECT_EQ(pinch->state(), UIGestureRecognizerState::Possible);
    // Once every finger has lifted, the scale is back to 1.
    EXPECT_EQ(pinch->scale(), 1);

    log.clear();
    window->sendTouch(UITouchPhase::Began, CGPointMake(150, 250), 3);
    window->sendTouch(UITouchPhase::Began, CGPointMake(150, 250), 4);
    window->sendTouch(UITouchPhase::Moved, CGPointMake(170, 250), 4);
    // Both fingers start at one point, distance 0. The first move, to 20 apart, becomes the
    // baseline and logs nothing; then 40 apart gives 2.00.
    window->sendTouch(UITouchPhase::Moved, CGPointMake(190, 250), 4);
    window->sendTouch(UITouchPhase::Cancelled, CGPointMake(190, 250), 4);
    EXPECT_EQ(log, (Log { "began 2.00", "cancelled 2.00" })) << "fingers touching at one point measure from the first move";
}

TEST_F(UIGestureRecognizerTest, APanFollowsTheCentreOfItsFingersWhoeverJoinsOrLifts)
{
    auto pan = UIPanGestureRecognizer::create();
    auto target = std::make_shared<ValueTarget<UIPanGestureRecognizer>>(log, [this](auto& pan) { return text(pan.translationInView(panel)); });
    pan->addTarget(target, &ValueTarget<UIPanGestureRecognizer>::handle);
    panel->addGestureRecognizer(pan);
    // Panel is scaled by 2, so a window movement of 20 points is 10 in panel coordinates.
    panel->setTransform(CGAffineTransformMakeScale(2, 2));

    window->sendTouch(UITouchPhase::Began, CGPointMake(150, 250), 0);
    // Finger 0 moves 20 points to the right, giving began 10,0.
    window->sendTouch(UITouchPhase::Moved, CGPointMake(170, 250), 0);
    window->sendTouch(UITouchPhase::Began, CGPointMake(200, 260), 1);
    // The joining finger does not move the pan. Finger 1 moving (20, 20) shifts the two-finger
    // centre by (10, 10), which is 5,5 in panel, giving 15,5.
    window->sendTouch(UITouchPhase::Moved, CGPointMake(220, 280), 1);
    window->sendTouch(UITouchPhase::Ended, CGPointMake(170, 250), 0);
    // Finger 0's lift logs nothing; the centre is now finger 1 alone, whose 20-point move gives
    // 25,5.
    window->sendTouch(UITouchPhase::Moved, CGPointMake(240, 280), 1);
    pan->setTranslation(CGPointMake(-5, 0), panel);
    // After the reset to -5,0, a 20-point move down adds 0,10 and gives -5,10.
    window->sendTouch(UITouchPhase::Moved, CGPointMake(240, 300), 1);
    window->sendTouch(UITouchPhase::Ended, CGPointMake(240, 300), 1);
    EXPECT_EQ(log, (Log { "began 10,0", "changed 15,5", "changed 25,5", "changed -5,10", "ended -5,10" })) << "in the panel's coordinates, scaled by 2";
    EXPECT_EQ(pan->state(), UIGestureRecognizerState::Possible);
    // Once the pan ends, the translation reads zero.
    EXPECT_EQ(text(pan->translationInView(nullptr)), "0,0");

    log.clear();
    window->sendTouch(UITouchPhase::Began, CGPointMake(150, 250), 2);
    window->sendTouch(UITouchPhase::Ended, CGPointMake(150, 250), 2);
    // A finger that touches and lifts without moving never begins a pan.
    EXPECT_TRUE(log.empty()) << "a finger that never moves is no pan";
}
