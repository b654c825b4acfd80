/*
 * Tests that attributed strings measure, wrap and draw as their attributes say. Sizes and bounding
 * rects are checked against the font's line height and ascender. Colour, shadow and emoji are
 * checked by reading pixels back from a rendered image. The fixture's `render` draws a callback
 * into a clear 200 x 100 image at scale 1, so each pixel coordinate equals a point. Each test
 * builds its attributes with `inFont`, measures the string and then samples pixels inside or
 * beside that measured box.
 */
#include "platform/uikit/NSAttributedString.h"

#include "platform/foundation/TestEnvironment.h"
#include "platform/uikit/UIGraphicsImageRenderer.h"

#include <gtest/gtest.h>

namespace {

// Starts the attributes with only a font set, so a test can add a colour or a shadow to the result
// before creating the string.
NSStringAttributes inFont(std::shared_ptr<UIFont> font)
{
    NSStringAttributes attributes;
    attributes.font = std::move(font);
    return attributes;
}

class NSAttributedStringTest : public testing::Test {
protected:
    // Draws at scale 1 on a clear 200 x 100 image.
    std::shared_ptr<UIImage> render(const std::function<void()>& draw)
    {
        UIGraphicsImageRendererFormat format;
        format.scale = 1;
        // The lambda ignores the renderer context it is given and only runs `draw`, so drawing
        // calls inside `draw` target the image being rendered.
        return UIGraphicsImageRenderer(CGSizeMake(200, 100), format).imageWithActions([&](auto&) { draw(); });
    }

    // Each test gets its own environment, built before the test body runs and destroyed after it.
    TestEnvironment env;
};

} // namespace

TEST_F(NSAttributedStringTest, MeasuresLinesWithItsFontAndWrapsAtTheWidth)
{
    auto font = UIFont::systemFontOfSize(20);
    auto line = NSAttributedString::create("Hello there", inFont(font));
    const CGSize size = line->size();
    EXPECT_GT(size.width, 80);
    EXPECT_NEAR(size.height, font->lineHeight(), 1);

    // A width of half the one-line width plus 10 points can't fit "Hello there" on one line. For
    // example, a 100-point line gives a 60-point limit, and the text is expected to wrap into
    // exactly two lines that stay within that limit.
    const CGRect wrapped = line->boundingRectWithSize(CGSizeMake(size.width / 2 + 10, 1000), NSStringDrawingOptions::UsesLineFragmentOrigin);
    EXPECT_EQ(wrapped.origin, CGPointMake(0, 0));
    EXPECT_NEAR(wrapped.size.height, 2 * size.height, 1) << "two lines";
    EXPECT_LE(wrapped.size.width, size.width / 2 + 10);

    // Without `UsesLineFragmentOrigin`, the rect is measured from the baseline, so its top sits
    // one ascender above it. For a 20-point font whose ascender is about 19, y is about -19.
    const CGRect onBaseline = line->boundingRectWithSize(CGSizeMake(1000, 1000), NSStringDrawingOptions::None);
    EXPECT_NEAR(onBaseline.origin.y, -font->ascender(), 1);

    EXPECT_EQ(NSAttributedString::create("")->size(), CGSizeMake(0, 0));
    // With no attributes at all, the string is expected to measure with a 12-point system font.
    EXPECT_NEAR(NSAttributedString::create("Hi")->size().height, UIFont::systemFontOfSize(12)->lineHeight(), 1) << "12 points without a font";
    EXPECT_GT(NSAttributedString::create("\xff\xfe", inFont(font))->size().width, 0) << "invalid UTF-8 is made valid";
}

TEST_F(NSAttributedStringTest, DrawsInItsColourWithABlurredOffsetShadow)
{
    NSShadow shadow;
    shadow.shadowBlurRadius = 8;
    shadow.shadowColor = UIColor::colorWithWhite(0, 0.4);
    shadow.shadowOffset = CGSizeMake(2, 0);
    auto attributes = inFont(UIFont::systemFontOfSize(40));
    attributes.foregroundColor = UIColor::colorWithRed(1, 0, 0, 1);
    attributes.shadow = shadow;
    // The two glyphs are drawn in opaque red at 40 points with a shadow of 40% black, blurred by 8
    // and shifted 2 points to the right.
    auto text = NSAttributedString::create("\u2588\u2588", attributes);
    const CGSize size = text->size();
    auto image = render([&] { text->drawWithRect(CGRectMake(20, 20, 160, 60), NSStringDrawingOptions::UsesLineFragmentOrigin); });
    ASSERT_TRUE(image);
    // Samples the centre of the measured box as drawn from (20, 20). For example, a 50 x 48 size
    // gives pixel (45, 44). That pixel must be pure red, because the shadow lies beneath the
    // glyphs and does not tint them.
    const auto middle = image->CGImage()->colorAt(20 + static_cast<size_t>(size.width / 2), 20 + static_cast<size_t>(size.height / 2));
    EXPECT_EQ(middle, (RGBAColor { 1, 0, 0, 1 }));

    // Beyond the glyphs' right edge the shadow fades out over the blur.
    const size_t right = 20 + static_cast<size_t>(size.width);
    // Two points past the glyphs' edge lies inside the 2-point offset plus the 8-point blur, so
    // some shadow shows, but never more than its 0.4 alpha. Ten points out it is fainter, and 20
    // points out, beyond offset plus radius, nothing is drawn.
    const double near = image->CGImage()->colorAt(right + 2, 40).alpha;
    const double far = image->CGImage()->colorAt(right + 10, 40).alpha;
    EXPECT_GT(near, 0.05);
    EXPECT_LE(near, 0.4);
    EXPECT_LT(far, near);
    EXPECT_EQ(image->CGImage()->colorAt(right + 20, 40).alpha, 0);
    // Red is 0 there because the red glyphs end at the edge and the shadow colour is black.
    EXPECT_EQ(image->CGImage()->colorAt(right + 2, 40).red, 0) << "black shadow";
}

TEST_F(NSAttributedStringTest, EmojiComeFromTheColourEmojiFont)
{
    auto emoji = NSAttributedString::create("\U0001F525", inFont(UIFont::systemFontOfSize(60)));
    const CGSize size = emoji->size();
    EXPECT_GT(size.width, 40);
    auto image = render([&] { emoji->drawAtPoint(CGPointMake(0, 0)); });
    ASSERT_TRUE(image);
    bool coloured = false;
    // Scans only the string's measured box at the origin and stops at the first pixel that is
    // nearly opaque, strongly red and low in blue. A black foreground could never produce such a
    // colour.
    for (size_t y = 0; y < static_cast<size_t>(size.height) && !coloured; ++y) {
        for (size_t x = 0; x < static_cast<size_t>(size.width) && !coloured; ++x) {
            const auto pixel = image->CGImage()->colorAt(x, y);
            coloured = pixel.alpha > 0.9 && pixel.red > 0.8 && pixel.blue < 0.3;
        }
    }
    EXPECT_TRUE(coloured) << "the flame is orange, not the black of the foreground";
}
