#include "Vorn/StickerImage.h"
#include "Vorn/StickerTextView.h"
#include "Vorn/StickerTextViewManager.h"
#include "Vorn/tests/StickerFixture.h"
#include "platform/foundation/Dispatch.h"
#include "platform/graphics/CGContext.h"
#include "platform/uikit/NSStringDrawing.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

namespace {

constexpr double kScale = 3;
// Each bitmap rounds its size up to whole pixels, and the snapshot and the
// outline are two bitmaps.
constexpr double kRounding = 2 / kScale;

// The size the text measures at `fontSize` in the font the sticker uses
// here, where its own typeface is not installed.
CGSize measured(const std::string& text, double fontSize)
{
    auto font = UIFont::fontWithName(StickerTextView::kFontName, fontSize);
    return sizeWithAttributes(text, font ? font : UIFont::systemFontOfSize(fontSize, UIFontWeightBlack));
}

void expectOutlinedSize(const StickerTextView& view, const std::string& text, double fontSize)
{
    ASSERT_TRUE(view.img());
    ASSERT_TRUE(view.img()->image());
    const CGSize size = measured(text, fontSize);
    const double rim = 2 * StickerTextView::kOutlineThickness * fontSize;
    EXPECT_NEAR(view.img()->frame().size.width, size.width + rim, kRounding) << text << " at " << fontSize;
    EXPECT_NEAR(view.img()->frame().size.height, size.height + rim, kRounding) << text << " at " << fontSize;
}

bool isTextGreen(const RGBAColor& c) { return c.alpha > 0.9 && c.green > 0.9 && c.red < 0.4 && c.blue < 0.3; }
bool isWhite(const RGBAColor& c) { return c.alpha > 0.9 && c.red > 0.9 && c.green > 0.9 && c.blue > 0.9; }

class StickerTextViewTest : public StickerFixture { };

TEST_F(StickerTextViewTest, HiIsDrawnGreenWithAWhiteRimAndAShadowBelowCentredInTheView)
{
    auto view = mount("{ text: 'Hi' }");
    ASSERT_TRUE(view);
    expectOutlinedSize(*view, "Hi", 32);
    ASSERT_EQ(view->subviews().size(), 1u);
    EXPECT_EQ(view->subviews()[0], view->img());
    EXPECT_EQ(view->img()->center(), CGPointMake(195, 100));
    EXPECT_FALSE(view->img()->clipsToBounds());
    const auto& layer = view->img()->layer();
    EXPECT_EQ(layer->shadowOpacity(), 0.3);
    EXPECT_EQ(layer->shadowRadius(), 4);
    EXPECT_EQ(layer->shadowOffset(), CGSizeMake(0, 1));
    EXPECT_EQ(layer->shadowColor(), (RGBAColor { 0, 0, 0, 1 }));

    // Along the middle row from the left: clear, the white rim, then the
    // green stem of the H.
    const auto& bitmap = *view->img()->image()->CGImage();
    EXPECT_EQ(view->img()->image()->scale(), kScale);
    const size_t middle = bitmap.height() / 2;
    size_t x = 0;
    while (x < bitmap.width() && bitmap.colorAt(x, middle).alpha < 0.5)
        ++x;
    ASSERT_LT(x, bitmap.width());
    EXPECT_TRUE(isWhite(bitmap.colorAt(x + 2, middle))) << "the rim at x " << x;
    const size_t rimStart = x;
    while (x < bitmap.width() && !isTextGreen(bitmap.colorAt(x, middle)))
        ++x;
    ASSERT_LT(x, bitmap.width()) << "no green letters";
    const size_t stem = x + 3;
    EXPECT_NEAR((x - rimStart) / kScale, StickerTextView::kOutlineThickness * 32, 1.5) << "the rim is about t wide";

    // Down the stem's column: the last opaque pixel is the rim's bottom; the
    // shadow, one point down, shows more below the sticker than above it.
    size_t bottom = bitmap.height() - 1, top = 0;
    while (bottom > 0 && bitmap.colorAt(stem, bottom).alpha < 0.5)
        --bottom;
    while (top < bitmap.height() && bitmap.colorAt(stem, top).alpha < 0.5)
        ++top;
    auto context = CGContext::createBitmap(view->bounds().size, kScale, CGContext::Opaque::No);
    view->layer()->renderInContext(*context);
    const auto shot = context->makeImage();
    const CGPoint origin = view->img()->frame().origin;
    auto shotAt = [&](double imageX, double imageY) {
        return shot->colorAt(static_cast<size_t>(std::lround(origin.x * kScale + imageX)), static_cast<size_t>(std::lround(origin.y * kScale + imageY)));
    };
    EXPECT_TRUE(isTextGreen(shotAt(stem, middle))) << "the screen shows the letters";
    const auto below = shotAt(stem, bottom + 4);
    const auto above = shotAt(stem, top - 4);
    EXPECT_GT(below.alpha, 0.05);
    EXPECT_LT(below.red + below.green + below.blue, 0.1) << "a black shadow";
    EXPECT_GT(below.alpha, above.alpha + 0.02) << "cast downwards";
    EXPECT_EQ(shot->colorAt(5, 5).alpha, 0) << "nothing far from the sticker";
}

TEST_F(StickerTextViewTest, FontSizeTakesEffectAtTheNextText)
{
    auto view = mount("{ text: 'Hi' }");
    const auto first = view->img();
    run("host.views.update(tag, { fontSize: 64 })");
    EXPECT_EQ(view->img(), first) << "a size alone draws nothing";
    expectOutlinedSize(*view, "Hi", 32);

    run("host.views.update(tag, { text: 'Hi' })");
    EXPECT_NE(view->img(), first);
    expectOutlinedSize(*view, "Hi", 64);
    EXPECT_EQ(view->subviews().size(), 1u);

    run("host.views.update(tag, { fontSize: null, text: 'Hi' })");
    EXPECT_EQ(view->fontSize(), 32) << "null is the default size";
    expectOutlinedSize(*view, "Hi", 32);
}

TEST_F(StickerTextViewTest, OnlyTheLatestTextsDrawingIsEverShown)
{
    auto view = mount("{ text: 'A' }");
    const double wide = measured("A much wider text", 32).width;
    auto showsWide = [&] { return view->img() && view->img()->frame().size.width > wide; };

    // Two drawings prepared together arrive in either order.
    run("host.views.update(tag, { text: 'A much wider text' }); host.views.update(tag, { text: 'B' })");
    ASSERT_EQ(view->subviews().size(), 1u);
    expectOutlinedSize(*view, "B", 32);

    // The older drawing is ready first and is held back while a newer one is
    // prepared: it is dropped when it arrives.
    view->setText("A much wider text");
    EXPECT_FALSE(view->img()) << "nothing shows while a drawing is prepared";
    dispatch::waitUntilQuietOrMainWork();
    view->setText("B");
    while (dispatch::runMainQueueTurn() > 0)
        EXPECT_FALSE(showsWide());
    env.runUntilIdle();
    EXPECT_FALSE(showsWide());
    EXPECT_EQ(view->subviews().size(), 1u);
    expectOutlinedSize(*view, "B", 32);
}

TEST_F(StickerTextViewTest, WithoutTextTheViewShowsNothing)
{
    auto untouched = mount("{ fontSize: 40 }");
    EXPECT_FALSE(untouched->img());
    EXPECT_TRUE(untouched->subviews().empty());

    auto view = mount("{ text: 'Hi' }");
    for (const char* empty : { "''", "null" }) {
        SCOPED_TRACE(empty);
        run("host.views.update(tag, { text: 'Hi' })");
        run(std::string("host.views.update(tag, { text: ") + empty + " })");
        EXPECT_EQ(view->text(), "");
        ASSERT_TRUE(view->img());
        EXPECT_FALSE(view->img()->image()) << "an empty drawing";
        EXPECT_EQ(view->img()->frame().size, CGSizeZero);
        EXPECT_EQ(view->subviews().size(), 1u);
    }
}

// Sizes whose canvas is not finite, not positive or too large get no
// context and pass the image through; none of them may crash or hang.
TEST_F(StickerTextViewTest, BadPropsFromJavaScriptAreRefusedOrDrawnAsFarAsTheyCan)
{
    auto view = mount("{ text: 'Hi' }");
    EXPECT_NE(run("attempt(() => host.views.update(tag, { text: {} }))").asString(), "no error");
    EXPECT_NE(run("attempt(() => host.views.update(tag, { fontSize: 'big' }))").asString(), "no error");
    EXPECT_EQ(view->fontSize(), 32);
    EXPECT_EQ(view->text(), "Hi");

    run("host.views.update(tag, { text: 42 })");
    EXPECT_EQ(view->text(), "42");
    expectOutlinedSize(*view, "42", 32);

    // 30000 points: the snapshot alone would be about 2.9 GB at scale 3.
    run("host.views.update(tag, { fontSize: 30000, text: 'Hi' })");
    ASSERT_TRUE(view->img());
    EXPECT_FALSE(view->img()->image());

    // A size that gives no font draws as the empty text: nothing, rather
    // than the default font on a canvas cut short by a negative rim.
    for (const char* size : { "NaN", "Infinity", "-Infinity", "1e300", "0", "-32", "-1e-300" }) {
        SCOPED_TRACE(size);
        run(std::string("host.views.update(tag, { fontSize: ") + size + ", text: 'Hi there' })");
        ASSERT_TRUE(view->img());
        EXPECT_FALSE(view->img()->image());
        EXPECT_EQ(view->subviews().size(), 1u);
    }
    run("host.views.update(tag, { fontSize: 32, text: 'Hi' })");
    expectOutlinedSize(*view, "Hi", 32);
}

// The drawing lands in the middle of the view's bounds whether the view had
// a superview when it arrived or was moved to another place since.
TEST_F(StickerTextViewTest, TheDrawingIsCentredInTheBoundsWhereverTheViewIsWhenItArrives)
{
    run(R"(globalThis.loose = host.views.create("StickerTextView", { text: 'Hi' });
        host.views.setFrame(loose, 0, 400, 390, 100))");
    auto view = std::dynamic_pointer_cast<StickerTextView>(bridge->uiManager()->viewForReactTag(static_cast<int>(run("loose").asNumber())));
    ASSERT_TRUE(view);
    ASSERT_FALSE(view->superview());
    ASSERT_TRUE(view->img()) << "drawn without a superview";
    EXPECT_EQ(view->img()->center(), CGPointMake(195, 50));

    run("host.views.insertChild(root, loose, 0)");
    EXPECT_EQ(view->img()->center(), CGPointMake(195, 50));

    run("host.views.removeChild(root, loose); host.views.update(loose, { text: 'Ho' })");
    ASSERT_TRUE(view->img());
    run("host.views.insertChild(root, loose, 0); host.views.setFrame(loose, 0, 600, 200, 40); host.views.update(loose, { text: 'Hu' })");
    ASSERT_TRUE(view->img());
    EXPECT_EQ(view->img()->center(), CGPointMake(100, 20));
}

// The drawing is made off the main thread, one at a time; the texts set
// meanwhile wait, and only the last of them is drawn next.
TEST_F(StickerTextViewTest, ABurstOfTextsCostsOneDrawing)
{
    auto view = mount("{ text: 'A' }");
    const uint64_t before = view->drawingsStarted();
    for (int i = 0; i < 1000; ++i)
        view->setText("W" + std::to_string(i));
    env.runUntilIdle();
    EXPECT_EQ(view->drawingsStarted(), before + 1);
    EXPECT_EQ(view->text(), "W999");
    expectOutlinedSize(*view, "W999", 32);

    // Texts set while one is drawn wait for it: one more drawing after it.
    for (int i = 0; i < 1000; ++i) {
        view->setText("V" + std::to_string(i));
        if (i == 0)
            dispatch::runMainQueueTurn();
    }
    EXPECT_EQ(view->drawingsStarted(), before + 2);
    env.runUntilIdle();
    EXPECT_EQ(view->drawingsStarted(), before + 3);
    expectOutlinedSize(*view, "V999", 32);
    EXPECT_EQ(view->subviews().size(), 1u);
}

TEST_F(StickerTextViewTest, TheManagerRegistersTheComponentForTheMainQueue)
{
    auto manager = module<StickerTextViewManager>("StickerTextViewManager");
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->componentName(), "StickerTextView");
    EXPECT_TRUE(manager->requiresMainQueueSetup());
    EXPECT_TRUE(std::dynamic_pointer_cast<StickerTextView>(manager->view()));
}

// The image functions hand their input back where they cannot draw.
TEST(StickerImage, ImagesWithoutABitmapOrACanvasPassThrough)
{
    TestEnvironment env;
    const auto empty = UIImage::create();
    EXPECT_EQ(tinted(empty, UIColor::whiteColor()), empty);
    EXPECT_EQ(outlined(empty, UIColor::whiteColor(), 4.8, 10), empty);

    auto context = CGContext::createBitmap({ 10, 10 }, 3, CGContext::Opaque::No);
    context->setFillColor({ 1, 0, 0, 1 });
    context->fillRect(CGRectMake(2, 2, 6, 6));
    const auto square = UIImage::imageWithCGImage(context->makeImage(), 3);
    for (double thickness : { std::nan(""), HUGE_VAL, 1e6, -6.0, -2.0, 0.0 }) {
        SCOPED_TRACE(thickness);
        EXPECT_EQ(outlined(square, UIColor::whiteColor(), thickness, 10), square);
    }

    const auto silhouette = tinted(square, UIColor::whiteColor());
    EXPECT_EQ(silhouette->size(), square->size());
    EXPECT_EQ(silhouette->CGImage()->colorAt(15, 15), (RGBAColor { 1, 1, 1, 1 }));
    EXPECT_EQ(silhouette->CGImage()->colorAt(3, 3).alpha, 0);

    const auto rimmed = outlined(square, UIColor::whiteColor(), 2, 10);
    EXPECT_EQ(rimmed->size(), CGSizeMake(14, 14));
    EXPECT_EQ(rimmed->CGImage()->colorAt(21, 21), (RGBAColor { 1, 0, 0, 1 })) << "the image on top";
    EXPECT_EQ(rimmed->CGImage()->colorAt(9, 21), (RGBAColor { 1, 1, 1, 1 })) << "the rim left of it";
    EXPECT_EQ(rimmed->CGImage()->colorAt(1, 1).alpha, 0);
}

} // namespace
