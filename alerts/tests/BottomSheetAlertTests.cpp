/*
 * Drives the BottomSheetAlert module from JavaScript and checks the action sheets it shows, what
 * each press answers, and when presenter, window and sheet are freed. `shown` allows two
 * transitions, one for the sheet already up to leave and one for the new sheet to appear, and
 * `sheet()` reads the process-wide last shown sheet. `sheetsUp` counts windows above the alert
 * level that actually present something, so an empty leftover window shows as a window without a
 * sheet. Several tests step time in small slices to check that at most one sheet is ever on
 * screen.
 */
#include "alerts/BottomSheetAlert.h"

#include "alerts/tests/AlertFixture.h"
#include "platform/foundation/Settings.h"

#include <sstream>

namespace {

class BottomSheetAlertTest : public AlertFixture {
protected:
    void SetUp() override
    {
        AlertFixture::SetUp();
        // The module answers a press with the button's index, which `respond` appends to
        // `answers`.
        run("globalThis.show = (options) => host.modules.BottomSheetAlert.show(options, respond);");
    }

    static std::shared_ptr<AppAlertController> sheet() { return BottomSheetAlertPresenter::lastShownSheet(); }

    // Shows the sheet and lets the one before it leave and this one appear.
    std::shared_ptr<AppAlertController> shown(const std::string& options)
    {
        run("show(" + options + ")");
        transition();
        transition();
        return sheet();
    }

    void tap(size_t index)
    {
        // A failed ASSERT here returns only from this helper; the transition lets the button's
        // dismissal end and the callback run.
        ASSERT_TRUE(sheet()->simulateTapOnAction(index));
        transition();
    }

    // The sheets on screen, one per window above the alert level.
    static size_t sheetsUp()
    {
        // An empty window above the alert level counts as zero, so comparing this with
        // alertWindows() exposes empty windows.
        size_t count = 0;
        for (const auto& window : alertWindows())
            if (window->rootViewController()->presentedViewController())
                ++count;
        return count;
    }
};

// Console lines printed while `steps` run, one per entry.
template <class Steps>
std::vector<std::string> printed(Steps steps)
{
    // CaptureStdout and GetCapturedStdout must come in pairs; everything `steps` prints in between
    // is split into lines.
    testing::internal::CaptureStdout();
    steps();
    std::istringstream lines(testing::internal::GetCapturedStdout());
    std::vector<std::string> result;
    for (std::string line; std::getline(lines, line);)
        result.push_back(line);
    return result;
}

TEST_F(BottomSheetAlertTest, APressedButtonCallsBackItsIndexThenPresenterWindowAndSheetGoInTheHooksOrder)
{
    std::weak_ptr<AppAlertController> weakSheet;
    std::weak_ptr<UIWindow> weakWindow;
    {
        // Title and message are read from `{ text }` dictionaries.
        auto sheet = shown(R"({ title: { text: "Share" }, message: { text: "Pick one" }, buttons: [{ text: "A", style: "cancel" }, { text: "B" }] })");
        ASSERT_NE(sheet, nullptr);
        weakSheet = sheet;
        EXPECT_EQ(sheet->preferredStyle(), UIAlertControllerStyle::ActionSheet);
        EXPECT_EQ(sheet->title(), "Share");
        EXPECT_EQ(sheet->message(), "Pick one");
        ASSERT_EQ(alertWindows().size(), 1u);
        weakWindow = alertWindows()[0];
        EXPECT_EQ(alertWindows()[0]->windowLevel(), UIWindowLevelAlert + 1);
        EXPECT_EQ(sheet->presentingViewController(), alertWindows()[0]->rootViewController());
    }
    const auto lines = printed([&] { tap(0); });
    // The hook prints first, then the presenter goes, and only then the sheet; with no usable
    // buttons the order is the other way round.
    EXPECT_EQ(lines, (std::vector<std::string> { "\"didDismiss\"", "\"deinit presenter\"", "\"deinit AppAlertController\"" }));
    // Button 0 is "A"; the answer is its position, whatever its style.
    EXPECT_EQ(answers(), "[[0]]");
    EXPECT_TRUE(weakSheet.expired());
    EXPECT_TRUE(weakWindow.expired());
    EXPECT_TRUE(alertWindows().empty());
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_TRUE(window->isKeyWindow());
}

TEST_F(BottomSheetAlertTest, IndicesArePositionsInButtonsAndOnlyTheFirstCancelKeepsItsStyle)
{
    // Traced: "B" default, "A" the first cancel keeps its style, "C" a second cancel becomes
    // default, and the numeric text 5 is destructive.
    auto sheet = shown(R"({ buttons: [{ text: "B" }, { text: "A", style: "cancel" }, { text: "C", style: "cancel" }, { text: 5, style: "destructive" }] })");
    ASSERT_NE(sheet, nullptr);
    std::vector<UIAlertActionStyle> styles;
    for (const auto& action : sheet->actions())
        styles.push_back(action->style());
    EXPECT_EQ(styles, (std::vector { UIAlertActionStyle::Default, UIAlertActionStyle::Cancel, UIAlertActionStyle::Default, UIAlertActionStyle::Destructive }));
    // A non-string text gives the action no title.
    EXPECT_EQ(sheet->actions()[3]->title(), std::nullopt);
    sheet.reset();
    // Position 2 is "C", so the answer is 2.
    tap(2);
    EXPECT_EQ(answers(), "[[2]]");
}

TEST_F(BottomSheetAlertTest, TitlesAlignLeftOnlyWithAnAppearanceThatIsNotCentred)
{
    // Left alignment needs a dictionary appearance whose textAlign is not "center": {}, "right"
    // and 1 go left; "center", no appearance and a string appearance stay centred.
    auto sheet = shown(R"({ buttons: [{ text: "a", appearance: {} }, { text: "b", appearance: { textAlign: "center" } }, { text: "c" },
        { text: "d", appearance: { textAlign: "right" } }, { text: "e", appearance: { textAlign: 1 } }, { text: "f", appearance: "center" }] })");
    ASSERT_NE(sheet, nullptr);
    std::vector<CATextLayer::AlignmentMode> alignments;
    for (const auto& action : sheet->actions())
        alignments.push_back(action->titleTextAlignment());
    using Mode = CATextLayer::AlignmentMode;
    EXPECT_EQ(alignments, (std::vector { Mode::Left, Mode::Center, Mode::Center, Mode::Left, Mode::Left, Mode::Center }));
}

TEST_F(BottomSheetAlertTest, IconsAreNarrowedToTwentyPointsAndUnreadableOnesGiveNone)
{
    auto sheet = shown(R"({ buttons: [
        { text: "wide asset", icon: { type: "asset", icon: "share" } },
        { text: "small asset", icon: { type: "asset", icon: "trash" } },
        { text: "packaged", icon: { type: "drawable", icon: "share" } },
        { text: "missing", icon: { type: "asset", icon: "nothing-here" } },
        { text: "parent", icon: { type: "asset", icon: "../assets/share" } },
        { text: "absolute", icon: { type: "asset", icon: "/etc/passwd" } },
        { text: "folder", icon: { type: "asset", icon: "sub/share" } },
        { text: "other type", icon: { type: "remote", icon: "share" } },
        { text: "no name", icon: { type: "asset", icon: 3 } },
        { text: "not a dictionary", icon: "share" }] })");
    ASSERT_NE(sheet, nullptr);
    const auto& actions = sheet->actions();
    ASSERT_EQ(actions.size(), 10u);
    // Both "share" icons come out 20 by 10 points at scale 3, i.e. 60 by 30 pixels.
    for (size_t index : { 0u, 2u }) {
        const auto& image = actions[index]->image();
        ASSERT_NE(image, nullptr) << index;
        EXPECT_EQ(image->size().width, 20);
        EXPECT_EQ(image->size().height, 10);
        EXPECT_EQ(image->scale(), 3);
        // (30, 15) is the middle pixel of that 60 by 30 image.
        EXPECT_GT(image->CGImage()->colorAt(30, 15).blue, 0.9) << "the icon is drawn into the narrowed image";
    }
    // A 16-point icon is narrower than 20 and keeps its size and scale 1.
    ASSERT_NE(actions[1]->image(), nullptr);
    EXPECT_EQ(actions[1]->image()->size().width, 16);
    EXPECT_EQ(actions[1]->image()->scale(), 1);
    // From "missing" on: an unknown name, paths leaving or naming a folder, another type, a
    // non-string name and a non-dictionary icon all give no image.
    for (size_t index = 3; index < actions.size(); ++index)
        EXPECT_EQ(actions[index]->image(), nullptr) << *actions[index]->title();
}

TEST_F(BottomSheetAlertTest, TheThemeOrElseTheScreenSettlesTheAppearance)
{
    struct Case {
        const char* theme;
        const char* screen;
        UIUserInterfaceStyle style;
    };
    // The exact strings "dark" and "light" win over the screen; another string such as "Dark"
    // gives Light, while undefined or a number defers to the screen's appearance.
    const Case cases[] = {
        { R"("dark")", "light", UIUserInterfaceStyle::Dark },
        { R"("light")", "dark", UIUserInterfaceStyle::Light },
        { R"("Dark")", "dark", UIUserInterfaceStyle::Light },
        { "undefined", "dark", UIUserInterfaceStyle::Dark },
        { "undefined", "light", UIUserInterfaceStyle::Light },
        { "1", "dark", UIUserInterfaceStyle::Dark },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.theme) + " on a " + testCase.screen + " screen");
        // Set before the request, since the style is settled when the sheet is built.
        Settings::shared().appearance = testCase.screen;
        auto sheet = shown(std::string("{ theme: ") + testCase.theme + R"(, buttons: [{ text: "x" }] })");
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->overrideUserInterfaceStyle(), testCase.style);
    }
}

TEST_F(BottomSheetAlertTest, TitlesMessagesAndTintsReadOnlyTheirOwnForms)
{
    // A plain-string title and a message whose text is not a string are both ignored, while the
    // hex tint "#ff0000" gives pure red.
    auto sheet = shown(R"({ title: "T", message: { text: 4 }, iosTintColor: "#ff0000", buttons: [{ text: "x" }] })");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), std::nullopt);
    EXPECT_EQ(sheet->message(), std::nullopt);
    EXPECT_EQ(sheet->view()->tintColor(), UIColor::colorWithRed(1, 0, 0, 1));
    // Each of these tints gives no tint colour at all, while the title in its dictionary form is
    // still read.
    for (const char* tint : { R"("")", R"("nonsense")", "NaN", "1e300", "-1.5", "{}" }) {
        SCOPED_TRACE(tint);
        sheet = shown(std::string("{ title: { text: \"T\" }, iosTintColor: ") + tint + R"(, buttons: [{ text: "x" }] })");
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->title(), "T");
        EXPECT_EQ(sheet->view()->tintColor(), std::nullopt);
    }
}

TEST_F(BottomSheetAlertTest, ANewSheetDismissesTheOneUpWithoutItsCallback)
{
    std::weak_ptr<AppAlertController> first = shown(R"({ buttons: [{ text: "one" }] })");
    std::weak_ptr<AppAlertController> second = shown(R"({ buttons: [{ text: "two" }] })");
    EXPECT_FALSE(second.expired());
    // The second sheet is up after `shown`, but the first is freed only after one more transition.
    transition();
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(sheetsUp(), 1u);
    EXPECT_EQ(alertWindows().size(), 1u);

    // The first sheet's late hook must not forget the second: a third request dismisses it.
    std::weak_ptr<AppAlertController> third = shown(R"({ buttons: [{ text: "three" }] })");
    transition();
    EXPECT_TRUE(second.expired());
    EXPECT_EQ(sheet(), third.lock());
    EXPECT_EQ(sheetsUp(), 1u);
    EXPECT_EQ(alertWindows().size(), 1u);
    tap(0);
    EXPECT_EQ(answers(), "[[0]]");
}

TEST_F(BottomSheetAlertTest, RequestsInQuickSuccessionLeaveOneSheetAndNoEmptyWindow)
{
    const char* bursts[] = {
        // The second arrives while the first is still appearing; the third while the first leaves.
        R"(show({ buttons: [{ text: "1" }] }); show({ buttons: [{ text: "2" }] }); show({ buttons: [{ text: "3" }] });)",
        R"(show({ buttons: [{ text: "1" }] }); show({ buttons: [{ text: "2" }] });)",
    };
    for (const char* burst : bursts) {
        SCOPED_TRACE(burst);
        shown(R"({ buttons: [{ text: "up" }] })");
        run(burst);
        // A tenth of a second puts the last request in the middle of whatever the burst started.
        env.advance(0.1);
        run(R"(show({ buttons: [{ text: "last" }] }))");
        // Four transitions are enough for every replaced sheet to leave and the last one to
        // appear.
        for (int step = 0; step < 4; ++step)
            transition();
        ASSERT_NE(sheet(), nullptr);
        EXPECT_EQ(sheet()->actions()[0]->title(), "last");
        EXPECT_EQ(sheetsUp(), 1u);
        EXPECT_EQ(alertWindows().size(), 1u);
    }
    // Pressing the only sheet left takes its window away too and answers once.
    tap(0);
    EXPECT_TRUE(alertWindows().empty());
    EXPECT_EQ(answers(), "[[0]]");
}

// Bursts of requests, stepped a little at a time as a phone's frames would
// see them: never more than one sheet on screen, and the latest request's
// sheet is the one that stays.
TEST_F(BottomSheetAlertTest, NoBurstOfRequestsEverShowsTwoSheetsAtOnce)
{
    // `burst` sends its requests in one go; `spread` sends one every 45 ms through setTimeout, so
    // 12 requests span 495 ms.
    run(R"(globalThis.burst = (count, label) => { for (let i = 0; i < count; ++i) show({ buttons: [{ text: label + i }] }); };
        globalThis.spread = (count, label) => { let i = 0; const next = () => { show({ buttons: [{ text: label + i }] });
            if (++i < count) setTimeout(next, 45); }; next(); };)");
    const struct {
        const char* script;
        const char* last;
    } cases[] = {
        { "burst(3, 'a')", "a2" },
        { "burst(100, 'b')", "b99" },
        { "spread(12, 'c')", "c11" },
        // A request while a button's own dismissal is under way.
        { "host.modules.BottomSheetAlert.show({ buttons: [{ text: 'd' }] }, () => burst(3, 'e'))", "e2" },
    };
    for (const auto& burst : cases) {
        SCOPED_TRACE(burst.script);
        run(burst.script);
        bool tapped = false;
        // 150 steps of 0.02 s cover three simulated seconds, checking the sheet count after every
        // step.
        for (int step = 0; step < 150; ++step) {
            env.advance(0.02);
            ASSERT_LE(sheetsUp(), 1u) << "at step " << step;
            auto up = sheet();
            // A tap may fail while the "d" sheet still appears, so it is retried each step until
            // it succeeds; then a request goes out while the button's dismissal runs, and the
            // expected "e2" means the burst from d's callback is the latest and wins.
            if (!tapped && up && up->actions()[0]->title() == "d" && up->simulateTapOnAction(0)) {
                tapped = true;
                run("show({ buttons: [{ text: 'while leaving' }] })");
            }
        }
        ASSERT_NE(sheet(), nullptr);
        EXPECT_EQ(sheet()->actions()[0]->title(), burst.last);
        EXPECT_EQ(sheetsUp(), 1u);
        EXPECT_EQ(alertWindows().size(), 1u);
    }
}

TEST_F(BottomSheetAlertTest, ButtonsPastTheBoundAreLeftOut)
{
    // The first 150 entries are dictionaries and the rest are numbers; the cut at 100 means no
    // number is read, so the list is not dropped.
    run("show({ buttons: Array.from({ length: 1000 }, (_, i) => i < 150 ? { text: String(i) } : i) })");
    transition();
    transition();
    ASSERT_NE(sheet(), nullptr);
    ASSERT_EQ(sheet()->actions().size(), kMaximumAlertItems);
    tap(kMaximumAlertItems - 1);
    // The last kept button is position 99.
    EXPECT_EQ(answers(), "[[99]]");
}

TEST_F(BottomSheetAlertTest, AShowFromAButtonsCallbackReplacesTheSheet)
{
    run(R"(globalThis.again = () => host.modules.BottomSheetAlert.show({ buttons: [{ text: "again" }] }, respond);
        host.modules.BottomSheetAlert.show({ buttons: [{ text: "first" }] }, (index) => { respond(index); again(); });)");
    transition();
    tap(0);
    // Two transitions: one for the pressed sheet to leave, one for "again" to appear.
    transition();
    transition();
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheet()->actions()[0]->title(), "again");
    EXPECT_EQ(sheetsUp(), 1u);
    EXPECT_EQ(alertWindows().size(), 1u);
    tap(0);
    // One answer from each sheet, and the last press leaves no window behind.
    EXPECT_EQ(answers(), "[[0],[0]]");
    EXPECT_TRUE(alertWindows().empty());
}

TEST_F(BottomSheetAlertTest, WithoutUsableButtonsNothingIsShownAndThePresenterGoesAtOnce)
{
    // No key, an empty list, a list with one non-dictionary entry (which drops it whole), a
    // string, and a list holding null.
    for (const char* options : { "{}", R"({ buttons: [] })", R"({ buttons: [{ text: "a" }, "b"] })", R"({ buttons: "a" })", R"({ buttons: [null] })" }) {
        SCOPED_TRACE(options);
        const auto lines = printed([&] { shown(options); });
        // With nothing to show, the sheet built for the request goes before the presenter, the
        // opposite of the order after a press.
        EXPECT_EQ(lines, (std::vector<std::string> { "\"deinit AppAlertController\"", "\"deinit presenter\"" }));
        EXPECT_EQ(sheet(), nullptr);
        EXPECT_TRUE(alertWindows().empty());
    }
    EXPECT_EQ(answers(), "[]");
}

TEST_F(BottomSheetAlertTest, OnAnIPadTheSheetPointsAtTheMiddleOfItsWindowWithoutArrow)
{
    // Set before the request, since the popover is set up when the sheet is built.
    Settings::shared().isPad = true;
    auto sheet = shown(R"({ buttons: [{ text: "x" }] })");
    ASSERT_NE(sheet, nullptr);
    auto popover = sheet->popoverPresentationController();
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->sourceView(), alertWindows()[0]->rootViewController()->view());
    // A zero-size rectangle at (195, 422), the middle of the window, and 0 permits no arrow
    // direction.
    EXPECT_EQ(popover->sourceRect(), CGRectMake(195, 422, 0, 0));
    EXPECT_EQ(popover->permittedArrowDirections(), 0u);
}

TEST_F(BottomSheetAlertTest, ArgumentsOfTheWrongTypeAreJavaScriptErrors)
{
    // Options that are not an object, a callback that is not a function, and no arguments at all.
    for (const char* call : { R"(host.modules.BottomSheetAlert.show("T", respond))", R"(host.modules.BottomSheetAlert.show({}, {}))",
             "host.modules.BottomSheetAlert.show()" }) {
        SCOPED_TRACE(call);
        EXPECT_EQ(run(std::string("attempt(() => ") + call + ")").asString().rfind("TypeError: ", 0), 0u);
    }
    // After the failed calls no window is left to present anything.
    transition();
    EXPECT_TRUE(alertWindows().empty());
}

} // namespace
