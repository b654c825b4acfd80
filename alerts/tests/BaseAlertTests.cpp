/*
 * Drives the BaseAlert module from JavaScript and checks what it puts on screen and what it
 * answers. The fixture's SetUp installs `show` and `dismissTop` helpers that call the module with
 * `respond` as the callback, so each pressed button appends one argument list to `answers`. Tests
 * step simulated time with `transition()`, one presentation or dismissal at a time, and read the
 * alert on screen through the module's presentedAlert. Weak pointers taken before a tap show that
 * the alert and its window are freed once it leaves.
 */
#include "alerts/BaseAlert.h"

#include "alerts/tests/AlertFixture.h"
#include "framework/Utilities.h"
#include "platform/uikit/ScreenshotWriter.h"
#include "platform/uikit/tests/DrawnText.h"

#include <filesystem>

namespace {

class BaseAlertTest : public AlertFixture {
protected:
    void SetUp() override
    {
        AlertFixture::SetUp();
        // `dismissTop` takes no callback, so only `show` can add to `answers`.
        run("globalThis.show = (args) => host.modules.BaseAlert.alertWithArgs(args, respond);"
            "globalThis.dismissTop = () => host.modules.BaseAlert.dismissTopPresented();");
    }

    // Null whenever the module has no alert up.
    std::shared_ptr<BaseAlertController> alert() { return module<BaseAlertManager>("BaseAlert")->presentedAlert(); }

    // Shows the alert and lets it finish appearing.
    std::shared_ptr<BaseAlertController> shown(const std::string& args)
    {
        run("show(" + args + ")");
        transition();
        return alert();
    }

    void tap(size_t index)
    {
        // A failed ASSERT here returns only from this helper; the transition that follows lets the
        // dismissal end so the callback has run before the test reads `answers`.
        ASSERT_TRUE(alert()->simulateTapOnAction(index));
        transition();
    }
};

TEST_F(BaseAlertTest, APromptShowsItsFieldsInAWindowOfItsOwnAndCallsBackWithTheirTexts)
{
    // Weak references are kept outside the block so the strong ones drop before the tap; their
    // expiry then proves the module let go of both.
    std::weak_ptr<BaseAlertController> weakAlert;
    std::weak_ptr<UIWindow> weakWindow;
    {
        auto alert = shown(R"({ title: "Sign in", message: "Who are you?", type: "prompt",
            fields: [{ id: "a", defaultValue: "me", security: true, keyboardType: "email-address" },
                     { id: "b", placeholder: "Password", keyboardType: "no such keyboard" }],
            buttons: [{ id: "ok", text: "OK" }, { id: "no", text: "Cancel", style: "cancel" }] })");
        ASSERT_NE(alert, nullptr);
        weakAlert = alert;
        EXPECT_EQ(alert->title(), "Sign in");
        EXPECT_EQ(alert->message(), "Who are you?");
        EXPECT_EQ(alert->preferredStyle(), UIAlertControllerStyle::Alert);
        // Exactly one window above the alert level, and it is this alert's own.
        ASSERT_EQ(alertWindows(), std::vector { alert->alertWindow() });
        weakWindow = alert->alertWindow();
        EXPECT_EQ(alert->alertWindow()->windowLevel(), UIWindowLevelAlert + 1);
        EXPECT_TRUE(alert->alertWindow()->isKeyWindow());
        EXPECT_EQ(alert->presentingViewController(), alert->alertWindow()->rootViewController());

        const auto& fields = alert->textFields();
        ASSERT_EQ(fields.size(), 2u);
        EXPECT_EQ(fields[0]->accessibilityIdentifier(), "a");
        EXPECT_EQ(fields[0]->text(), "me");
        EXPECT_TRUE(fields[0]->isSecureTextEntry());
        EXPECT_EQ(drawnText(*fields[0]), "\u2022\u2022") << "a secure field draws a bullet for each character";
        EXPECT_EQ(fields[0]->keyboardType(), UIKeyboardType::EmailAddress);
        EXPECT_EQ(fields[1]->placeholder(), "Password");
        EXPECT_FALSE(fields[1]->isSecureTextEntry());
        // An unknown keyboard name falls back to the default keyboard rather than failing.
        EXPECT_EQ(fields[1]->keyboardType(), UIKeyboardType::Default);
        ASSERT_EQ(alert->actions().size(), 2u);
        EXPECT_EQ(alert->actions()[1]->style(), UIAlertActionStyle::Cancel);
        fields[1]->setText("secret");
        EXPECT_EQ(drawnText(*fields[1]), "secret");
    }
    // Button 0 is "ok"; a prompt answers with the button's id and an object mapping each field id
    // to its text, so the edited "secret" shows up under "b".
    tap(0);
    EXPECT_EQ(answers(), R"([["ok",{"a":"me","b":"secret"}]])");
    EXPECT_TRUE(weakAlert.expired());
    EXPECT_TRUE(weakWindow.expired());
    EXPECT_TRUE(alertWindows().empty());
    EXPECT_TRUE(window->isKeyWindow()) << "key status went back to the app's window";
}

TEST_F(BaseAlertTest, PayloadsFollowTheTypeAndTheIds)
{
    struct Case {
        const char* name;
        const char* args;
        size_t textFields;
        const char* payload;
    };
    // Cases traced: two fields with id "x" keep the later text "2"; fields on a plain alert are
    // not created and the payload has only the id; a field id that is absent, empty or `true` is
    // skipped while `7` becomes the key "7"; a button id that is missing or an object answers
    // null, while 42 answers "42".
    const Case cases[] = {
        { "a prompt without fields", R"({ title: "T", type: "prompt", buttons: [{ id: "ok" }] })", 0, R"([["ok",{}]])" },
        { "two fields with one id", R"({ title: "T", type: "prompt", fields: [{ id: "x", defaultValue: "1" }, { id: "x", defaultValue: "2" }],
            buttons: [{ id: "ok" }] })", 2, R"([["ok",{"x":"2"}]])" },
        { "fields on a plain alert", R"({ title: "T", type: "alert", fields: [{ id: "x" }], buttons: [{ id: "ok" }] })", 0, R"([["ok"]])" },
        { "a field without id, or with an empty or non-string one", R"({ title: "T", type: "prompt",
            fields: [{ defaultValue: "1" }, { id: "", defaultValue: "2" }, { id: true, defaultValue: "3" }, { id: 7, defaultValue: "4" }],
            buttons: [{ id: "ok" }] })", 4, R"([["ok",{"7":"4"}]])" },
        { "a button without id", R"({ message: "M", buttons: [{ text: "OK" }] })", 0, R"([[null]])" },
        { "a numeric button id", R"({ message: "M", buttons: [{ id: 42 }] })", 0, R"([["42"]])" },
        { "an object as button id", R"({ message: "M", buttons: [{ id: { a: 1 } }] })", 0, R"([[null]])" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Cleared per case so each payload holds only this case's answer.
        run("answers = []");
        auto alert = shown(testCase.args);
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->textFields().size(), testCase.textFields);
        tap(0);
        EXPECT_EQ(answers(), testCase.payload);
    }
    // Every tap in the loop took its alert and window away with it.
    EXPECT_TRUE(alertWindows().empty());
}

TEST_F(BaseAlertTest, WithoutTitleAndMessageNothingIsShownButTheAlertBeforeIsDismissed)
{
    // A title alone, a message alone, or both are each enough to show; every show here replaces
    // the one before.
    for (const char* args : { R"({ title: "T" })", R"({ message: "M" })", R"({ title: "T", message: "M" })" }) {
        SCOPED_TRACE(args);
        EXPECT_NE(shown(args), nullptr);
    }
    std::weak_ptr<BaseAlertController> previous = alert();
    // Neither title nor message: the request is refused, yet the alert already up is still
    // dismissed.
    run(R"(show({ type: "prompt", buttons: [{ id: "ok" }] }))");
    transition();
    EXPECT_TRUE(previous.expired());
    EXPECT_EQ(alert(), nullptr);
    EXPECT_TRUE(alertWindows().empty());
    const auto errors = loggedNativeErrors();
    // Exactly one native error is logged for the refused request, naming the file and the reason.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].file, "BaseAlert.cpp");
    EXPECT_EQ(errors[0].message, "Must specify either an alert title, or message, or both");
    // The dismissed alert's callback never ran, and the refused request gave no answer either.
    EXPECT_EQ(answers(), "[]");
}

TEST_F(BaseAlertTest, ANewAlertReplacesTheOneUpWithoutItsCallback)
{
    std::weak_ptr<BaseAlertController> first = shown(R"({ title: "First", buttons: [{ id: "one" }] })");
    auto second = shown(R"({ title: "Second", buttons: [{ id: "two" }] })");
    // The first alert is gone after the second's single transition, so the replacement does not
    // wait for a later step.
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(second->title(), "Second");
    EXPECT_EQ(alertWindows(), std::vector { second->alertWindow() });
    // Drops the test's own reference so only the module holds the alert when it is tapped.
    second.reset();
    tap(0);
    EXPECT_EQ(answers(), R"([["two"]])");
}

TEST_F(BaseAlertTest, ThemesForceTheAppearanceOnlyWhenSpelledExactly)
{
    // Only the exact lowercase strings force a style; "Dark", undefined and a number all leave it
    // unspecified.
    const std::pair<const char*, UIUserInterfaceStyle> cases[] = {
        { R"("light")", UIUserInterfaceStyle::Light },
        { R"("dark")", UIUserInterfaceStyle::Dark },
        { R"("Dark")", UIUserInterfaceStyle::Unspecified },
        { "undefined", UIUserInterfaceStyle::Unspecified },
        { "5", UIUserInterfaceStyle::Unspecified },
    };
    for (const auto& [theme, style] : cases) {
        SCOPED_TRACE(theme);
        auto alert = shown(std::string("{ title: \"T\", theme: ") + theme + " }");
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->overrideUserInterfaceStyle(), style);
    }
}

TEST_F(BaseAlertTest, EveryCancelButtonAfterTheFirstGetsTheDefaultStyle)
{
    auto alert = shown(R"({ title: "T", buttons: [{ id: "a", style: "cancel" }, { id: "b", style: "cancel" },
        { id: "c", style: "destructive" }, { id: "d", style: "cancel" }] })");
    ASSERT_NE(alert, nullptr);
    std::vector<UIAlertActionStyle> styles;
    for (const auto& action : alert->actions())
        styles.push_back(action->style());
    // Traced: "a" keeps the cancel style, "b" is the second cancel and becomes default, "c" is
    // destructive, "d" is another cancel and becomes default.
    EXPECT_EQ(styles, (std::vector { UIAlertActionStyle::Cancel, UIAlertActionStyle::Default, UIAlertActionStyle::Destructive, UIAlertActionStyle::Default }));
    alert.reset();
    // The restyled fourth button still answers with its own id "d".
    tap(3);
    EXPECT_EQ(answers(), R"([["d"]])");
}

TEST_F(BaseAlertTest, ABlockingAlertDismissedWhileItIsStillAppearingLeavesOnceItHasAppeared)
{
    run(R"(show({ title: "Loading" }))");
    std::weak_ptr<BaseAlertController> loading = alert();
    ASSERT_FALSE(loading.expired());
    // No transition has run yet, so the alert is still being presented when the dismissal is asked
    // for.
    EXPECT_TRUE(loading.lock()->isBeingPresented());
    run("dismissTop()");
    // The first transition ends the presentation and starts the deferred dismissal; the second
    // ends that dismissal.
    transition();
    transition();
    EXPECT_TRUE(loading.expired());
    EXPECT_TRUE(alertWindows().empty());
    EXPECT_TRUE(window->isKeyWindow());
}

// The two calls reach the main queue from the JavaScript thread, so the
// dismissal may come before the deferred show or after it, while the alert
// appears; either way the alert must not stay.
TEST_F(BaseAlertTest, DismissingRightAfterAShowCancelsTheShowButNotALaterOne)
{
    // Both calls in one script, so both are queued before any transition runs.
    run(R"(show({ title: "Never" }); dismissTop();)");
    transition();
    transition();
    EXPECT_EQ(alert(), nullptr);
    EXPECT_TRUE(alertWindows().empty());

    // The dismissal cancels only the show queued before it; "Kept", queued after it, goes up.
    run(R"(show({ title: "Dropped" }); dismissTop(); show({ title: "Kept" });)");
    transition();
    transition();
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(alert()->title(), "Kept");
    EXPECT_EQ(alertWindows().size(), 1u);
}

// The order the app sees when both calls are already waiting on the main
// queue: the dismissal runs before the show that alertWithArgs deferred.
TEST_F(BaseAlertTest, ADismissalThatOvertakesTheDeferredShowCancelsIt)
{
    auto module = this->module<BaseAlertManager>("BaseAlert");
    // Fails the test if the cancelled alert ever calls back.
    ResponseCallback never([](Value::Array) { ADD_FAILURE() << "a cancelled alert called back"; });
    module->alertWithArgs(Value::Dictionary { { "title", "Never" }, { "buttons", Value::Array { Value::Dictionary { { "id", "ok" } } } } }, never);
    // Called directly, so the dismissal reaches the main queue before the show that alertWithArgs
    // deferred.
    module->dismissTopPresented();
    transition();
    transition();
    EXPECT_EQ(alert(), nullptr);
    EXPECT_TRUE(alertWindows().empty());
    EXPECT_TRUE(window->isKeyWindow());
}

TEST_F(BaseAlertTest, ButtonsAndFieldsPastTheBoundAreLeftOut)
{
    // 1000 fields and 1000 buttons are cut to kMaximumAlertItems each.
    auto alert = shown(R"({ title: "Many", type: "prompt",
        fields: Array.from({ length: 1000 }, (_, i) => ({ id: "f" + i, defaultValue: String(i) })),
        buttons: Array.from({ length: 1000 }, (_, i) => ({ id: "b" + i })) })");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->textFields().size(), kMaximumAlertItems);
    ASSERT_EQ(alert->actions().size(), kMaximumAlertItems);
    alert.reset();
    // The last kept button is index 99, "b99".
    tap(kMaximumAlertItems - 1);
    // Reads the first answer's button id, its number of field keys and field f99's text, expecting
    // "b99", 100 and "99".
    const auto payload = bridge->evaluate("JSON.stringify([answers[0][0], Object.keys(answers[0][1]).length, answers[0][1].f99])").asString();
    EXPECT_EQ(payload, R"(["b99",100,"99"])");
}

TEST_F(BaseAlertTest, DismissingTheTopAlertOrTearingTheBridgeDownNeverCallsBack)
{
    run("dismissTop()"); // nothing up: nothing happens
    shown(R"({ title: "T", buttons: [{ id: "ok" }] })");
    run("dismissTop()");
    transition();
    EXPECT_EQ(alert(), nullptr);
    EXPECT_TRUE(alertWindows().empty());

    std::weak_ptr<BaseAlertController> last = shown(R"({ title: "T", buttons: [{ id: "ok" }] })");
    EXPECT_EQ(answers(), "[]");
    // Tearing the bridge down takes the alert and its window away within one transition.
    bridge->invalidate();
    transition();
    EXPECT_TRUE(last.expired());
    EXPECT_TRUE(alertWindows().empty());
}

TEST_F(BaseAlertTest, BadInputIsAJavaScriptErrorOrReadsAsTheConvertersSay)
{
    // Options that are not an object, a callback that is not a function, a missing callback, and
    // an extra argument to dismissTopPresented.
    for (const char* call : { R"(host.modules.BaseAlert.alertWithArgs("T", respond))", R"(host.modules.BaseAlert.alertWithArgs({ title: "T" }, 5))",
             R"(host.modules.BaseAlert.alertWithArgs({ title: "T" }))", "host.modules.BaseAlert.dismissTopPresented(1)" }) {
        SCOPED_TRACE(call);
        // rfind from position 0 is a prefix test: the text the call gives back must start with
        // "TypeError: ".
        EXPECT_EQ(run(std::string("attempt(() => ") + call + ")").asString().rfind("TypeError: ", 0), 0u);
    }
    // After the failed calls nothing is left to present.
    transition();
    EXPECT_EQ(alert(), nullptr);

    // An element that is no dictionary drops the whole list, as the converter reads it.
    auto alert = shown(R"({ title: NaN, message: 1e300, type: ["prompt"], theme: {}, fields: [{ id: "a" }, 3],
        buttons: [{ id: "ok" }, "cancel"] })");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "NaN");
    EXPECT_EQ(alert->message(), "1e+300");
    EXPECT_TRUE(alert->actions().empty());
    EXPECT_TRUE(alert->textFields().empty());

    // security "yes" is not true, keyboard 7 is unknown, Infinity reads as text, null placeholder
    // reads as empty, and an array-like object is not a button list.
    alert = shown(R"({ title: "T", type: "prompt", fields: [{ id: "a", security: "yes", keyboardType: 7, defaultValue: Infinity, placeholder: null }],
        buttons: { 0: { id: "ok" } } })");
    ASSERT_NE(alert, nullptr);
    ASSERT_EQ(alert->textFields().size(), 1u);
    EXPECT_FALSE(alert->textFields()[0]->isSecureTextEntry());
    EXPECT_EQ(alert->textFields()[0]->keyboardType(), UIKeyboardType::Default);
    EXPECT_EQ(alert->textFields()[0]->text(), "Infinity");
    EXPECT_EQ(alert->textFields()[0]->placeholder(), "");
    EXPECT_TRUE(alert->actions().empty());
}

TEST_F(BaseAlertTest, TheAlertDrawsAboveTheAppsWindowOnTheScreenshot)
{
    rootView->setBackgroundColor(UIColor::colorWithRed(0, 1, 0, 1));
    shown(R"({ title: "Saved", message: "All done", buttons: [{ id: "ok", text: "OK" }] })");
    // One more frame so the alert is drawn before the screenshot.
    env.advance(1.0 / 60);

    const auto path = std::filesystem::temp_directory_path() / "vorn-base-alert-screenshot.png";
    ASSERT_TRUE(ScreenshotWriter(path.string()).write());
    auto shot = UIImage::imageWithContentsOfFile(path.string());
    // The file is removed before the image is checked, so a failing assertion leaves nothing
    // behind.
    std::filesystem::remove(path);
    ASSERT_NE(shot, nullptr);
    // Points are scaled to pixels: (10, 10) samples the app's window outside the box, (195, 422)
    // the box itself.
    const double scale = 3;
    const auto outside = shot->CGImage()->colorAt(10 * scale, 10 * scale);
    EXPECT_GT(outside.green, 0.7) << "the app's window shows, dimmed";
    EXPECT_LT(outside.green, 0.9);
    EXPECT_LT(outside.red, 0.1);
    const auto box = shot->CGImage()->colorAt(195 * scale, 422 * scale);
    EXPECT_GT(box.red, 0.9) << "the alert's box is drawn over it";
    EXPECT_GT(box.blue, 0.9);
}

} // namespace
