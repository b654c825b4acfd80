/*
 * Tests the text-input behaviour that UITextField and UITextView share: first-responder status,
 * keyboard visibility, secure-entry drawing, keyboard notifications and the windows the keyboard
 * adds to the application. Most tests loop over both kinds through kInputKinds. The fixture makes
 * a 390×844 window key and visible before each test, so inputs have a window to take focus in.
 * Keyboard state and the window list are read from the shared application. The last test builds
 * its own environments to check that each one starts with no windows and no keyboard.
 */
#include "platform/uikit/UITextInput.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/TestEnvironment.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UITextEffectsWindow.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/tests/DrawnText.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// A responder that takes no text.
class FocusableView : public UIView {
public:
    static std::shared_ptr<FocusableView> create() { return adopt(new FocusableView); }
    // Lets this view take focus from a text input, so a test can check that focus moving to a
    // responder without text brings the keyboard down.
    bool canBecomeFirstResponder() const override { return true; }

private:
    FocusableView()
        : UIView(CGRectZero)
    {
    }
};

// Reports whatever class name it is given, so the window list can hold a window that merely shares
// a name with a keyboard window.
class NamedWindow : public UIWindow {
public:
    static std::shared_ptr<NamedWindow> create(std::string name) { return adopt(new NamedWindow(std::move(name))); }
    std::string className() const override { return m_name; }

private:
    explicit NamedWindow(std::string name)
        : UIWindow(CGRectMake(0, 0, 10, 10))
        , m_name(std::move(name))
    {
    }
    std::string m_name;
};

// Pairs a label for SCOPED_TRACE with a factory for one input kind.
struct InputKind {
    const char* name;
    std::function<std::shared_ptr<UIView>()> create;
};

// Order matters: tests use index 0 for a text field and index 1 for a text view.
const InputKind kInputKinds[] = {
    { "UITextField", [] { return UITextField::create(); } },
    { "UITextView", [] { return UITextView::create(); } },
};

class UITextInputTest : public testing::Test {
protected:
    void SetUp() override { window->makeKeyAndVisible(); }

    // Reads keyboard state from the application, not from any single input.
    bool keyboardUp() const { return app->isKeyboardVisible(); }

    // Collects the class name of each window in the application's list order, so tests can compare
    // window order as well as count.
    Names windowNames() const
    {
        Names names;
        for (const auto& window : app->windows())
            names.push_back(window->className());
        return names;
    }

    std::shared_ptr<UIView> addInput(const InputKind& kind, const std::shared_ptr<UIView>& parent)
    {
        auto input = kind.create();
        parent->addSubview(input);
        return input;
    }

    // Declared first, so the environment exists before sharedApplication and UIWindow::create run,
    // and is destroyed after app and window.
    TestEnvironment env;
    std::shared_ptr<UIApplication> app = UIApplication::sharedApplication();
    std::shared_ptr<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 390, 844));
};

TEST_F(UITextInputTest, TheKeyboardIsUpWhileATextInputIsFirstResponder)
{
    for (const auto& kind : kInputKinds) {
        SCOPED_TRACE(kind.name);
        auto input = kind.create();
        // An input in no window cannot take focus, and the keyboard stays down.
        EXPECT_FALSE(input->becomeFirstResponder()) << "outside any window";
        EXPECT_FALSE(keyboardUp());

        window->addSubview(input);
        EXPECT_TRUE(input->becomeFirstResponder());
        EXPECT_TRUE(input->isFirstResponder());
        EXPECT_TRUE(keyboardUp());
        // Asking again while already first responder still reports success.
        EXPECT_TRUE(input->becomeFirstResponder()) << "already first responder";

        EXPECT_TRUE(input->resignFirstResponder());
        EXPECT_FALSE(input->isFirstResponder());
        EXPECT_FALSE(keyboardUp());

        // The input sits one level below a view in the window, so removing that view takes the
        // input out of the window only indirectly.
        auto holder = UIView::create();
        window->addSubview(holder);
        holder->addSubview(input);
        ASSERT_TRUE(input->becomeFirstResponder());
        holder->removeFromSuperview();
        EXPECT_FALSE(input->isFirstResponder()) << "leaving the window with an ancestor resigns";
        EXPECT_FALSE(keyboardUp());
    }
}

TEST_F(UITextInputTest, TextAndPlaceholderAreKept)
{
    auto field = UITextField::create();
    auto view = UITextView::create();
    // Both kinds are reached through the shared UITextInput interface.
    for (UITextInput* input : { static_cast<UITextInput*>(field.get()), static_cast<UITextInput*>(view.get()) }) {
        input->setText("typed");
        input->setPlaceholder("Search");
        EXPECT_EQ(input->text(), "typed");
        EXPECT_EQ(input->placeholder(), "Search");
    }
}

TEST_F(UITextInputTest, ASecureEntryDrawsABulletForEachCharacterAndKeepsItsText)
{
    struct Case {
        const char* what;
        std::string text;
        size_t bullets;
    };
    // Bullets count user-visible characters, not bytes or code points. The second case holds many
    // code points but draws three bullets: the accented e, the family and the flag. In the third
    // case each of the five bytes draws one bullet, including the two bytes that are not UTF-8 and
    // the NUL.
    const Case cases[] = {
        { "letters", "secret", 6 },
        { "a base with its marks, an emoji family and a flag", "e\u0301\u0302\U0001F469\u200D\U0001F469\u200D\U0001F467\U0001F1EB\U0001F1F7", 3 },
        { "bytes that are not UTF-8, and a NUL", std::string("a\xff\xc3", 3) + std::string(1, '\0') + "b", 5 },
    };
    for (const auto& kind : kInputKinds) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kind.name) + ": " + c.what);
            auto view = kind.create();
            auto& input = dynamic_cast<UITextInput&>(*view);
            input.setPlaceholder("Password");
            input.setSecureTextEntry(true);
            // With no text, the placeholder is drawn plainly even though secure entry is on.
            EXPECT_EQ(drawnText(*view), "Password") << "the placeholder is not secret";
            input.setText(c.text);
            std::string bullets;
            for (size_t i = 0; i < c.bullets; ++i)
                bullets += "\u2022";
            EXPECT_EQ(drawnText(*view), bullets);
            EXPECT_EQ(input.text(), c.text);
            // Turning secure entry off redraws the stored text unchanged, so masking only affects
            // drawing.
            input.setSecureTextEntry(false);
            EXPECT_EQ(drawnText(*view), c.text);
        }
    }
}

TEST_F(UITextInputTest, MovingFocusBetweenTextInputsKeepsTheKeyboardUpWithoutHidingIt)
{
    auto field = addInput(kInputKinds[0], window);
    auto textView = addInput(kInputKinds[1], window);
    auto plain = FocusableView::create();
    window->addSubview(plain);
    ASSERT_TRUE(field->becomeFirstResponder());

    // Records the object of every window-became-visible notification, to catch a keyboard window
    // that is shown again during the focus move.
    std::vector<const void*> shown;
    auto token = NSNotificationCenter::defaultCenter().addObserverForName(UIWindowDidBecomeVisibleNotification, nullptr,
        [&](const NSNotification& notification) { shown.push_back(notification.object); });
    // Takes a snapshot of each listed window's hidden flag in list order. An equal snapshot after
    // the move means no window ended up shown or hidden differently.
    const auto hiddenStates = [&] {
        std::vector<bool> hidden;
        for (const auto& listed : app->windows())
            hidden.push_back(listed->isHidden());
        return hidden;
    };
    const auto before = hiddenStates();

    EXPECT_TRUE(textView->becomeFirstResponder());
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_TRUE(keyboardUp());
    EXPECT_EQ(hiddenStates(), before);
    EXPECT_TRUE(shown.empty()) << "the keyboard's windows stayed up throughout";

    // A focusable view that takes no text ends the keyboard session, even though focus stays in
    // the same window.
    EXPECT_TRUE(plain->becomeFirstResponder());
    EXPECT_FALSE(keyboardUp()) << "a responder that takes no text brings the keyboard down";
}

TEST_F(UITextInputTest, TheKeyboardAnnouncesItsMovesWithItsEndFrame)
{
    Names heard;
    std::vector<std::optional<CGRect>> frames;
    std::vector<std::shared_ptr<void>> tokens;
    for (const char* name : { UIKeyboardWillShowNotification, UIKeyboardWillHideNotification }) {
        tokens.push_back(NSNotificationCenter::defaultCenter().addObserverForName(name, nullptr, [&](const NSNotification& notification) {
            // The suffix records keyboard state at the moment of posting. "(up)" on the show
            // notice means visibility is already set when it is sent, and "(down)" on the hide
            // notice means it is already cleared.
            heard.push_back(notification.name + (keyboardUp() ? " (up)" : " (down)"));
            frames.push_back(UIKeyboardFrameEnd(notification));
        }));
    }
    auto field = addInput(kInputKinds[0], window);
    auto textView = addInput(kInputKinds[1], window);
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_TRUE(textView->becomeFirstResponder());
    // Changed between show and hide, so the two frames show that the height is read when each
    // notice is built. The show frame uses 336 and sits at y = 844 − 336 = 508, flush with the
    // window's bottom. The hide frame uses 300 and sits at y = 844, just off screen.
    Settings::shared().keyboardHeight = 300;
    textView->resignFirstResponder();

    EXPECT_EQ(heard, (Names { "UIKeyboardWillShowNotification (up)", "UIKeyboardWillHideNotification (down)" }))
        << "once each way: moving focus between inputs keeps the keyboard where it is";
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], CGRectMake(0, 844 - 336, 390, 336));
    EXPECT_EQ(frames[1], CGRectMake(0, 844, 390, 300)) << "below the screen";
}

// UIKeyboardFrameEnd yields a rectangle only when userInfo is a dictionary whose end-frame key
// maps to a dictionary with all four numeric, finite fields and a size that is not negative.
TEST(UIKeyboardFrameEnd, ReadsOnlyAWellFormedRectangle)
{
    const auto frame = [](double x, double y, double width, double height) {
        return Value::Dictionary { { "x", x }, { "y", y }, { "width", width }, { "height", height } };
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // A negative origin and a zero size are accepted. A missing userInfo, a string in place of the
    // dictionary, the wrong key, a string form of the rectangle, a missing field, a number stored
    // as a string, NaN, infinity and a negative width all give nullopt.
    const std::vector<std::pair<Value, std::optional<CGRect>>> cases = {
        { UIKeyboardUserInfo(CGRectMake(0, 508, 390, 336)), CGRectMake(0, 508, 390, 336) },
        { Value::Dictionary { { UIKeyboardFrameEndUserInfoKey, frame(-5, 0, 0, 0) } }, CGRectMake(-5, 0, 0, 0) },
        { Value(), std::nullopt },
        { Value("UIKeyboardFrameEndUserInfoKey"), std::nullopt },
        { Value::Dictionary { { "other", frame(0, 0, 1, 1) } }, std::nullopt },
        { Value::Dictionary { { UIKeyboardFrameEndUserInfoKey, "{{0, 508}, {390, 336}}" } }, std::nullopt },
        { Value::Dictionary { { UIKeyboardFrameEndUserInfoKey, Value::Dictionary { { "x", 0 }, { "y", 0 }, { "width", 1 } } } }, std::nullopt },
        { Value::Dictionary { { UIKeyboardFrameEndUserInfoKey, Value::Dictionary { { "x", "0" }, { "y", 0 }, { "width", 1 }, { "height", 1 } } } }, std::nullopt },
        { Value::Dictionary { { UIKeyboardFrameEndUserInfoKey, frame(0, nan, 1, 1) } }, std::nullopt },
        { Value::Dictionary { { UIKeyboardFrameEndUserInfoKey, frame(0, 0, 1, infinity) } }, std::nullopt },
        { Value::Dictionary { { UIKeyboardFrameEndUserInfoKey, frame(0, 0, -1, 1) } }, std::nullopt },
    };
    for (const auto& [userInfo, expected] : cases)
        EXPECT_EQ(UIKeyboardFrameEnd(NSNotification { UIKeyboardWillShowNotification, nullptr, userInfo }), expected) << userInfo.toJSON();
}

TEST_F(UITextInputTest, AFocusedInputInAnotherWindowKeepsTheKeyboardUp)
{
    auto other = UIWindow::create(CGRectMake(0, 0, 390, 844));
    auto field = addInput(kInputKinds[0], window);
    auto otherField = addInput(kInputKinds[0], other);
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_TRUE(otherField->becomeFirstResponder());
    // Focus in a second window does not take first-responder status from the first window's input.
    EXPECT_TRUE(field->isFirstResponder()) << "each window has its own first responder";

    otherField->resignFirstResponder();
    // The keyboard stays up while any window still has a focused text input.
    EXPECT_TRUE(keyboardUp());
    field->resignFirstResponder();
    EXPECT_FALSE(keyboardUp());
}

TEST_F(UITextInputTest, ReleasingTheFocusedInputBringsTheKeyboardDown)
{
    for (const auto& kind : kInputKinds) {
        SCOPED_TRACE(kind.name);
        auto other = UIWindow::create(CGRectMake(0, 0, 100, 100));
        // A weak reference, so the window is the input's only strong owner and releasing the
        // window must free the input.
        std::weak_ptr<UIView> input = addInput(kind, other);
        ASSERT_TRUE(input.lock()->becomeFirstResponder());
        ASSERT_TRUE(keyboardUp());

        // Nothing calls resignFirstResponder. Freeing the focused input alone must bring the
        // keyboard down.
        other.reset();
        EXPECT_TRUE(input.expired());
        EXPECT_FALSE(keyboardUp());
    }
}

TEST_F(UITextInputTest, TheKeyboardsWindowsJoinTheListOnceAndStay)
{
    auto alert = UIWindow::create(CGRectMake(0, 0, 390, 844));
    alert->setWindowLevel(UIWindowLevelAlert + 1);
    auto lookalike = NamedWindow::create("UITextEffectsWindow");
    lookalike->setWindowLevel(UIWindowLevelStatusBar);
    // The expected lists run from lowest level to highest: the fixture window, the look-alike at
    // status-bar level, then the alert just above alert level.
    const Names before { "UIWindow", "UITextEffectsWindow", "UIWindow" };
    ASSERT_EQ(windowNames(), before) << "a window of any class name can be listed";

    auto field = addInput(kInputKinds[0], window);
    ASSERT_TRUE(field->becomeFirstResponder());
    // The real text-effects window, at normal + 1, falls between the fixture window and the
    // look-alike. The remote keyboard window, at 10000000, goes above the alert.
    const Names withKeyboard { "UIWindow", "UITextEffectsWindow", "UITextEffectsWindow", "UIWindow", "UIRemoteKeyboardWindow" };
    EXPECT_EQ(windowNames(), withKeyboard);
    auto windows = app->windows();
    ASSERT_EQ(windows.size(), withKeyboard.size());
    // Index 1 is the real text-effects window. The look-alike is at index 2.
    auto textEffects = windows[1];
    auto remoteKeyboard = windows.back();
    EXPECT_EQ(textEffects->windowLevel(), UIWindowLevelNormal + 1);
    EXPECT_EQ(remoteKeyboard->windowLevel(), 10000000);
    for (const auto& keyboardWindow : { textEffects, remoteKeyboard }) {
        EXPECT_FALSE(keyboardWindow->isHidden());
        EXPECT_EQ(keyboardWindow->rootViewController(), nullptr);
        // The keyboard windows cover the same frame as the fixture's key window.
        EXPECT_EQ(keyboardWindow->frame(), window->frame());
    }

    field->resignFirstResponder();
    // Resigning hides the keyboard windows but leaves them in the list.
    EXPECT_EQ(windowNames(), withKeyboard) << "kept once made";
    EXPECT_TRUE(textEffects->isHidden());
    EXPECT_TRUE(remoteKeyboard->isHidden());

    ASSERT_TRUE(field->becomeFirstResponder());
    // Showing the keyboard again reuses the same window objects rather than adding new ones.
    EXPECT_EQ(app->windows(), windows) << "the same windows come back";
    EXPECT_FALSE(textEffects->isHidden());
    EXPECT_FALSE(remoteKeyboard->isHidden());
}

TEST_F(UITextInputTest, TheKeyboardsWindowsNeverBecomeKey)
{
    auto field = addInput(kInputKinds[1], window);
    ASSERT_TRUE(field->becomeFirstResponder());
    // Showing the keyboard does not change which window is key.
    EXPECT_EQ(app->keyWindow(), window) << "the keyboard coming up leaves key status alone";

    auto windows = app->windows();
    for (const auto& keyboardWindow : { windows[1], windows.back() }) {
        // Even an explicit request to become key is refused by both keyboard windows.
        keyboardWindow->makeKeyAndVisible();
        EXPECT_FALSE(keyboardWindow->isKeyWindow());
        EXPECT_FALSE(keyboardWindow->canBecomeKeyWindow());
    }
    EXPECT_EQ(app->keyWindow(), window);

    window->setHidden(true);
    // With the fixture window hidden, only the keyboard windows remain visible, and neither can be
    // key.
    EXPECT_EQ(app->keyWindow(), nullptr) << "key status passes only to windows that can become key";
}

TEST(UITextInputEnvironmentTest, AFreshEnvironmentStartsWithoutTheKeyboardsWindows)
{
    // The second round shows that tearing down one environment leaves no windows or keyboard state
    // behind for the next.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TestEnvironment env;
        auto app = UIApplication::sharedApplication();
        EXPECT_TRUE(app->windows().empty());
        EXPECT_FALSE(app->isKeyboardVisible());
        auto window = UIWindow::create(CGRectMake(0, 0, 100, 100));
        auto field = UITextField::create();
        window->addSubview(field);
        ASSERT_TRUE(field->becomeFirstResponder());
        // Three windows: the test's own window plus the two keyboard windows.
        EXPECT_EQ(app->windows().size(), 3u);
    }
}

} // namespace
