/*
 * Tests the text input component views by creating them from JavaScript through the bridge and
 * checking the native input each one wraps. The fixture mounts a root view in a window and
 * publishes its tag to scripts as globalThis.root, so scripts can insert inputs under it. view()
 * then maps a script expression's numeric tag back to the native view. kComponents pairs each
 * component name with a reader that casts the backed input to UITextField or UITextView, so the
 * prop and secure-entry tests run the same steps over both kinds. Each loop iteration drops its
 * input before the next one starts.
 */
#include "framework/TextInputComponentView.h"

#include "framework/RootView.h"
#include "framework/UIManager.h"
#include "framework/tests/BridgeTestSupport.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/tests/DrawnText.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace {

class TextInputComponentViewTest : public BridgeFixture {
protected:
    void SetUp() override
    {
        // Runs the base setup before anything here touches bridge or run().
        BridgeFixture::SetUp();
        uiManager = bridge->uiManager();
        root = RootView::create(bridge, "App", Value::Dictionary {});
        window->addSubview(root);
        // Dereferences the optional tag, so this relies on the root already having a tag in the UI
        // manager.
        run("globalThis.root = " + std::to_string(*uiManager->reactTagForView(*root)));
    }

    std::shared_ptr<TextInputComponentView> view(const std::string& tagExpression)
    {
        // Evaluates the expression, truncates its number to an int tag and looks the view up. The
        // cast yields null when the tag names no view or a view of another class, and callers
        // check that with ASSERT_TRUE.
        return std::dynamic_pointer_cast<TextInputComponentView>(
            uiManager->viewForReactTag(static_cast<int>(run(tagExpression).asNumber())));
    }

    std::shared_ptr<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 390, 844));
    std::shared_ptr<UIManager> uiManager;
    std::shared_ptr<RootView> root;
};

// Pairs a component name with a reader for the native input class that component is expected to
// wrap.
struct Component {
    const char* name;
    // The backed input's text and placeholder, when it is of the right class.
    std::function<std::optional<std::pair<std::string, std::string>>(const std::shared_ptr<UIView>&)> read;
};

template <class Input>
std::optional<std::pair<std::string, std::string>> readInput(const std::shared_ptr<UIView>& view)
{
    // A failed cast gives nullopt instead of failing, so a wrong backing class shows up as an
    // inequality with the expected pair.
    auto input = std::dynamic_pointer_cast<Input>(view);
    if (!input)
        return std::nullopt;
    return std::pair(input->text(), input->placeholder());
}

// Each entry is run through the same steps by the loops below, and SCOPED_TRACE labels failures
// with the name.
const Component kComponents[] = {
    { "SinglelineTextInputView", readInput<UITextField> },
    { "MultilineTextInputView", readInput<UITextView> },
};

using Texts = std::optional<std::pair<std::string, std::string>>;

TEST_F(TextInputComponentViewTest, HoldsTheBackedInputFillingItsBoundsAndForwardsTheProps)
{
    for (const auto& component : kComponents) {
        SCOPED_TRACE(component.name);
        // Creates the input with text and placeholder, puts it first under root and gives it a 300
        // by 40 frame at (10, 20).
        run(std::string("globalThis.input = host.views.create(\"") + component.name + R"(", { text: "hello", placeholder: "Name" });
            host.views.insertChild(root, input, 0);
            host.views.setFrame(input, 10, 20, 300, 40);
        )");
        auto input = view("input");
        ASSERT_TRUE(input);
        EXPECT_EQ(input->className(), component.name);
        const auto& backed = input->backedTextInputView();
        EXPECT_EQ(component.read(backed), (Texts { { "hello", "Name" } }));
        EXPECT_EQ(input->subviews(), std::vector<std::shared_ptr<UIView>> { backed });
        // The backed input fills the wrapper's bounds: its origin is (0, 0) whatever the frame
        // origin, and its size is the frame's 300 by 40.
        EXPECT_EQ(backed->frame(), CGRectMake(0, 0, 300, 40));

        // A number for text is accepted and becomes "42", and a null placeholder resets it to the
        // empty string.
        run("host.views.setFrame(input, 0, 0, 200, 120); host.views.update(input, { text: 42, placeholder: null })");
        EXPECT_EQ(backed->frame(), CGRectMake(0, 0, 200, 120)) << "kept filling on resize";
        EXPECT_EQ(component.read(backed), (Texts { { "42", "" } }));

        // Drops the input so each iteration starts with only its own view under root.
        run("host.views.drop(input)");
    }
}

TEST_F(TextInputComponentViewTest, SecureTextEntryDrawsBulletsAndKeepsTheText)
{
    for (const auto& component : kComponents) {
        SCOPED_TRACE(component.name);
        run(std::string("globalThis.input = host.views.create(\"") + component.name + R"(", { text: "secret", secureTextEntry: true });
            host.views.insertChild(root, input, 0);
        )");
        auto input = view("input");
        ASSERT_TRUE(input);
        const auto& backed = input->backedTextInputView();
        // Six bullets for the six characters of "secret" are drawn, while the input's text keeps
        // the real value.
        EXPECT_EQ(drawnText(*backed), "\u2022\u2022\u2022\u2022\u2022\u2022");
        EXPECT_EQ(component.read(backed), (Texts { { "secret", "" } }));

        run("host.views.update(input, { secureTextEntry: null })");
        // Null for a boolean prop resets it to off, so the plain text is drawn again.
        EXPECT_EQ(drawnText(*backed), "secret") << "a reset prop is off";
        // attempt gives the thrown error as a string, and rfind at position 0 checks that it
        // starts with "TypeError: ", so a string for the boolean prop is rejected.
        EXPECT_EQ(run(R"(attempt(() => host.views.update(input, { secureTextEntry: "yes" })))").asString().rfind("TypeError: ", 0), 0u);
        run("host.views.drop(input)");
    }
}

TEST_F(TextInputComponentViewTest, OnlyTheBackedInputTakesFocus)
{
    // Makes the window key and visible before any focus is tried.
    window->makeKeyAndVisible();
    run(R"(
        globalThis.single = host.views.create("SinglelineTextInputView");
        globalThis.multi = host.views.create("MultilineTextInputView");
        host.views.insertChild(root, single, 0);
        host.views.insertChild(root, multi, 1);
    )");
    auto single = view("single");
    auto multi = view("multi");
    ASSERT_TRUE(single && multi);
    auto app = UIApplication::sharedApplication();

    // The wrapper refuses first responder itself, and the keyboard stays down.
    EXPECT_FALSE(single->becomeFirstResponder());
    EXPECT_FALSE(app->isKeyboardVisible());
    EXPECT_TRUE(single->backedTextInputView()->becomeFirstResponder());
    // The multiline input takes focus over the single-line one, and the keyboard is then shown.
    EXPECT_TRUE(multi->backedTextInputView()->becomeFirstResponder());
    EXPECT_TRUE(app->isKeyboardVisible());

    std::weak_ptr<UIView> focused = multi->backedTextInputView();
    // Releases the test's strong reference, so the drop below leaves only the weak one.
    multi.reset();
    run("host.views.drop(multi)");
    EXPECT_TRUE(focused.expired());
    // Dropping the focused input both releases its backed view and hides the keyboard.
    EXPECT_FALSE(app->isKeyboardVisible()) << "dropping the focused input brings the keyboard down";
}

TEST_F(TextInputComponentViewTest, BadPropsThrowATypeErrorAndChangeNothing)
{
    run(R"(globalThis.input = host.views.create("SinglelineTextInputView", { text: "kept" }))");
    struct Case {
        const char* script;
        const char* error;
    };
    // Each message names the prop, the component, the native type in parentheses and the
    // JavaScript type that was given. An unknown key is reported as a missing prop.
    const Case cases[] = {
        { R"(host.views.update(input, { text: true }))",
            R"(TypeError: the prop "text" of SinglelineTextInputView (NSString) must be a string or a number, not boolean)" },
        { R"(host.views.update(input, { placeholder: ["a"] }))",
            R"(TypeError: the prop "placeholder" of SinglelineTextInputView (NSString) must be a string or a number, not array)" },
        { R"(host.views.create("MultilineTextInputView", { text: {} }))",
            R"(TypeError: the prop "text" of MultilineTextInputView (NSString) must be a string or a number, not object)" },
        { R"(host.views.update(input, { value: "x" }))", R"(TypeError: SinglelineTextInputView has no prop "value")" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(run(std::string("attempt(() => ") + c.script + ")").asString(), c.error);
    }
    auto input = view("input");
    ASSERT_TRUE(input);
    // The input still shows the text it was created with, so none of the failed calls changed it.
    EXPECT_EQ(readInput<UITextField>(input->backedTextInputView()), (Texts { { "kept", "" } }));
}

} // namespace
