/*
 * Tests how base view props set from JavaScript through host.views reach the native UIView and its
 * layer. Setting a prop to null or undefined restores its default. A value that is no colour, or a
 * prop name the view lacks, throws a TypeError and leaves the view unchanged. Scripts run through
 * the BridgeFixture's run. The ViewPropsTest helper turns the tag a script returns into the view
 * the UI manager holds for that tag.
 */
#include "framework/UIManager.h"
#include "framework/tests/BridgeTestSupport.h"
#include "platform/uikit/UIView.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

class ViewPropsTest : public BridgeFixture {
protected:
    // The script must evaluate to a view's react tag, which is read as a number and looked up in
    // the UI manager.
    std::shared_ptr<UIView> view(const std::string& script)
    {
        const auto tag = run(script);
        return bridge->uiManager()->viewForReactTag(static_cast<int>(tag.asNumber()));
    }
};

} // namespace

TEST_F(ViewPropsTest, BaseViewPropsReachTheViewAndItsLayer)
{
    // Storing the view in globalThis.box lets later scripts update it. In "#ff000080" the last
    // byte is alpha, hence 128/255. The number 0xff0000ff has alpha in its top byte, then red,
    // green and blue, so it gives opaque blue.
    auto box = view(R"(globalThis.box = host.views.create("View", {
        backgroundColor: "#ff000080", opacity: 0.5, borderRadius: 8, borderWidth: 2, borderColor: 0xff0000ff }))");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->backgroundColor(), UIColor::colorWithRed(1, 0, 0, 128 / 255.0));
    EXPECT_EQ(box->alpha(), 0.5);
    EXPECT_EQ(box->layer()->cornerRadius(), 8);
    EXPECT_EQ(box->layer()->borderWidth(), 2);
    EXPECT_EQ(box->layer()->borderColor(), (RGBAColor { 0, 0, 1, 1 }));

    // Null and undefined both reset a prop: no background colour, alpha 1, and zero radius and
    // border width.
    run(R"(host.views.update(box, { backgroundColor: null, opacity: null, borderRadius: null, borderWidth: undefined, borderColor: null }))");
    EXPECT_EQ(box->backgroundColor(), std::nullopt);
    EXPECT_EQ(box->alpha(), 1);
    EXPECT_EQ(box->layer()->cornerRadius(), 0);
    EXPECT_EQ(box->layer()->borderWidth(), 0);
    EXPECT_EQ(box->layer()->borderColor(), std::nullopt);

    // A Text view takes the same base props as a View.
    auto text = view(R"js(host.views.create("Text", { backgroundColor: "rgb(0, 255, 0)" }))js");
    EXPECT_EQ(text->backgroundColor(), UIColor::colorWithRed(0, 1, 0, 1)) << "every component has the base props";
}

TEST_F(ViewPropsTest, AValueThatIsNoColourThrowsAndChangesNothing)
{
    auto box = view(R"(globalThis.box = host.views.create("View", { backgroundColor: "blue", opacity: 0.25 }))");
    // Each message quotes the rejected value. Strings appear in quotes, numbers as printed, and
    // other types by type name. 0x100000000 is rejected because it needs more than 32 bits. A
    // newline in the value appears escaped as \n, so the message stays on one line. The first case
    // also sets opacity, and opacity is checked to be still 0.25 at the end.
    const struct {
        const char* props;
        const char* error;
    } cases[] = {
        { R"({ opacity: 1, backgroundColor: "bluish" })", R"(TypeError: the prop "backgroundColor" of View (UIColor) must be a colour, not "bluish")" },
        { R"({ borderColor: 1.5 })", R"(TypeError: the prop "borderColor" of View (UIColor) must be a colour, not 1.5)" },
        { R"({ backgroundColor: 0x100000000 })", R"(TypeError: the prop "backgroundColor" of View (UIColor) must be a colour, not 4294967296)" },
        { R"({ backgroundColor: true })", R"(TypeError: the prop "backgroundColor" of View (UIColor) must be a colour, not boolean)" },
        { R"({ backgroundColor: [255, 0, 0] })", R"(TypeError: the prop "backgroundColor" of View (UIColor) must be a colour, not array)" },
        { R"({ backgroundColor: "red\nTypeError: forged" })", R"(TypeError: the prop "backgroundColor" of View (UIColor) must be a colour, not "red\nTypeError: forged")" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(std::string("attempt(() => host.views.update(box, ") + c.props + "))"), Value(c.error)) << c.props;
    // A megabyte of it is quoted as its first 80 characters.
    EXPECT_EQ(run(R"(attempt(() => host.views.update(box, { backgroundColor: "#" + "f".repeat(1 << 20) })))"),
        Value(R"(TypeError: the prop "backgroundColor" of View (UIColor) must be a colour, not "#)" + std::string(79, 'f') + "\"…"));
    // The long colour above is quoted as "#" plus 79 characters. In the same way, a long unknown
    // prop name is quoted as its first 80 characters followed by an ellipsis.
    EXPECT_EQ(run(R"(attempt(() => host.views.update(box, { ["p".repeat(1 << 20)]: 1 })))"),
        Value("TypeError: View has no prop \"" + std::string(80, 'p') + "\"…"));
    // After every failed update the view keeps the blue and the 0.25 opacity it was created with.
    EXPECT_EQ(box->backgroundColor(), UIColor::colorWithRed(0, 0, 1, 1));
    EXPECT_EQ(box->alpha(), 0.25);
}
