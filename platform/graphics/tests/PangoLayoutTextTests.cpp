#include "platform/graphics/PangoLayoutText.h"

#include "platform/foundation/TestEnvironment.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIFont.h"

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <string>
#include <vector>

namespace {

std::string withMarks(const std::string& base, size_t marks, const std::string& mark = "\xCC\x81")
{
    std::string text = base;
    for (size_t i = 0; i < marks; ++i)
        text += mark;
    return text;
}

struct Laid {
    std::vector<int> runGlyphs;
    int inkWidth = 0;
};

// The glyphs of each run Pango shaped, and the ink's width in layout units.
Laid layOut(const std::string& text)
{
    Laid laid;
    auto font = UIFont::systemFontOfSize(40);
    UIFont::withPangoContext([&](PangoContext* context) {
        PangoLayout* layout = pango_layout_new(context);
        pango_layout_set_font_description(layout, font->layoutFontDescription());
        setLayoutText(layout, text);
        PangoRectangle ink;
        pango_layout_get_extents(layout, &ink, nullptr);
        laid.inkWidth = ink.width;
        PangoLayoutIter* iter = pango_layout_get_iter(layout);
        do {
            if (PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter))
                laid.runGlyphs.push_back(run->glyphs->num_glyphs);
        } while (pango_layout_iter_next_run(iter));
        pango_layout_iter_free(iter);
        g_object_unref(layout);
    });
    return laid;
}

// A long run of combining marks reaches HarfBuzz in short pieces, so that
// shaping stays linear in it; text without such runs is shaped as before.
TEST(PangoLayoutText, LongRunsOfMarksAreShapedInShortPieces)
{
    TestEnvironment env;
    struct Case {
        std::string text;
        size_t longestRun;
    };
    const Case cases[] = {
        { "Hello, world", 12 },
        { withMarks("Z", kLongestMarkRun - 1), kLongestMarkRun },
        { withMarks("Z", 3000), kLongestMarkRun },
        // The letters before a run share a piece with its first marks.
        { withMarks("Z", 100) + " and " + withMarks("e", 2000, "\xE0\xA5\x8D"), kLongestMarkRun + 6 },
        { std::string("bad \xFF bytes ") + withMarks("o", 500), kLongestMarkRun + 12 },
    };
    for (const auto& [text, longestRun] : cases) {
        SCOPED_TRACE(text.substr(0, 16));
        const Laid laid = layOut(text);
        ASSERT_FALSE(laid.runGlyphs.empty());
        for (int glyphs : laid.runGlyphs)
            EXPECT_LE(static_cast<size_t>(glyphs), longestRun + 1);
    }
    EXPECT_GT(layOut(withMarks("Z", 3000)).inkWidth, 0);
}

// 30,000 marks after one letter draw in a fraction of a second; shaped at
// once they take about a minute in this build.
TEST(PangoLayoutText, ALetterWithThirtyThousandMarksDraws)
{
    TestEnvironment env;
    auto context = CGContext::createBitmap({ 200, 100 }, 1, CGContext::Opaque::No);
    auto font = UIFont::systemFontOfSize(40);
    const std::string text = withMarks("Z", 30'000);
    UIFont::withPangoContext([&](PangoContext* pango) {
        PangoLayout* layout = pango_layout_new(pango);
        pango_layout_set_font_description(layout, font->layoutFontDescription());
        setLayoutText(layout, text);
        cairo_translate(context->cairo(), 20, 20);
        cairo_scale(context->cairo(), font->layoutScale(), font->layoutScale());
        pango_cairo_show_layout(context->cairo(), layout);
        g_object_unref(layout);
    });
    const auto image = context->makeImage();
    double ink = 0;
    for (size_t y = 0; y < image->height(); ++y)
        for (size_t x = 0; x < image->width(); ++x)
            ink += image->colorAt(x, y).alpha;
    EXPECT_GT(ink, 10) << "the letter shows";
}

} // namespace
