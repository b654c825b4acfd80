/*
 * Tests the Text component, which is backed by a UILabel. Props set from JavaScript must reach the
 * label's text, colour, font and alignment, and the label must draw its text inside its frame.
 * TextTest::label runs a script whose value is a tag and casts the view with that tag to UILabel,
 * giving null for anything else.
 */
#include "framework/UIManager.h"
#include "framework/tests/BridgeTestSupport.h"
#include "platform/uikit/UILabel.h"

#include <gtest/gtest.h>

namespace {

class TextTest : public BridgeFixture {
protected:
    std::shared_ptr<UILabel> label(const std::string& script)
    {
        // The script's last expression must give the view's tag.
        const auto tag = run(script);
        return std::dynamic_pointer_cast<UILabel>(bridge->uiManager()->viewForReactTag(static_cast<int>(tag.asNumber())));
    }
};

} // namespace

TEST_F(TextTest, PropsSetTheLabelsTextColourFontAndAlignment)
{
    auto text = label(R"(globalThis.text = host.views.create("Text", {
        text: "Hello", color: "white", fontSize: 30, fontFamily: "dejavu serif", textAlign: "center" }))");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "Hello");
    EXPECT_EQ(text->textColor(), UIColor::whiteColor());
    // The lowercase family name given in the props is matched to the installed family "DejaVu
    // Serif".
    EXPECT_EQ(text->font()->familyName(), "DejaVu Serif");
    EXPECT_EQ(text->font()->pointSize(), 30);
    EXPECT_EQ(text->textAlignment(), NSTextAlignment::Center);

    run(R"(host.views.update(text, { fontSize: -4 }))");
    // A negative size yields no font, so the earlier 30-point font stays.
    EXPECT_EQ(text->font()->pointSize(), 30) << "a size that gives no font changes nothing";
    run(R"(host.views.update(text, { fontFamily: "No Such Family", textAlign: "sideways" }))");
    // An unknown family falls back to DejaVu Sans at the same 30 points, and an unknown alignment
    // gives Natural.
    EXPECT_EQ(text->font()->familyName(), "DejaVu Sans");
    EXPECT_EQ(text->font()->pointSize(), 30);
    EXPECT_EQ(text->textAlignment(), NSTextAlignment::Natural);

    // Null resets each prop to its default: empty text, black, UILabel::kDefaultFontSize, while
    // textAlign is still applied.
    run(R"(host.views.update(text, { text: null, color: null, fontSize: null, textAlign: "right" }))");
    EXPECT_EQ(text->text(), "");
    EXPECT_EQ(text->textColor(), UIColor::blackColor());
    EXPECT_EQ(text->font()->pointSize(), UILabel::kDefaultFontSize);
    EXPECT_EQ(text->textAlignment(), NSTextAlignment::Right);
}

TEST_F(TextTest, TextIsDrawnInItsColourWithinItsFrame)
{
    // The script ends in `text;` so that run() returns the tag after the frame is set.
    auto text = label(R"(
        globalThis.text = host.views.create("Text", { text: "Wide words wrap", color: "#0000ff", fontSize: 20, backgroundColor: "white" });
        host.views.setFrame(text, 0, 0, 100, 60);
        text;
    )");
    ASSERT_TRUE(text);
    auto snapshot = text->snapshotViewAfterScreenUpdates(UIView::AfterScreenUpdates::No);
    ASSERT_TRUE(snapshot);
    const auto& image = *snapshot->layer()->contents();
    bool blue = false, secondLine = false;
    for (size_t y = 0; y < image.height(); ++y) {
        for (size_t x = 0; x < image.width(); ++x) {
            const RGBAColor color = image.colorAt(x, y);
            // A white background pixel (red 1, green 1, blue 1) fails red < 0.5, so only pixels of
            // the blue text count.
            if (color.blue > 0.9 && color.red < 0.5) {
                blue = true;
                // A blue pixel below the image's midpoint shows that the text reached a second
                // line in the 100-wide frame.
                secondLine = secondLine || y > image.height() / 2;
            }
        }
    }
    EXPECT_TRUE(blue);
    EXPECT_TRUE(secondLine) << "the words wrap onto a second line";
}
