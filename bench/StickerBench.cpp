/*
 * Times sticker text drawing at two letter sizes, against a baseline that builds the same label,
 * silhouette and shifted copies with Pango and Cairo alone. It also times a label made of one
 * letter and thousands of combining marks, drawn into a bitmap and, as a baseline, only measured.
 */
#include "Vorn/StickerTextView.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIFont.h"
#include "platform/quartzcore/CATextLayer.h"
#include "platform/uikit/NSStringDrawing.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <string>

namespace {

constexpr double kScale = 3;

std::shared_ptr<UIFont> stickerFont(double size)
{
    return UIFont::systemFontOfSize(size, UIFontWeightBlack);
}

// One text change of "W": the label's snapshot, its silhouette and the 36
// shifted copies under it.
void BM_StickerDraw(benchmark::State& state)
{
    const double size = static_cast<double>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(StickerTextView::drawing("W", size, kScale));
}
BENCHMARK(BM_StickerDraw)->Arg(64)->Arg(600)->Unit(benchmark::kMillisecond);

// The same pictures made by Pango and Cairo alone, the copies drawn with
// Cairo's bilinear filter.
void BM_StickerDrawBaseline(benchmark::State& state)
{
    const double size = static_cast<double>(state.range(0));
    // The font and the text's measured size are computed once, so only the drawing is timed.
    const auto font = stickerFont(size);
    const CGSize text = sizeWithAttributes("W", font);
    const double t = StickerTextView::kOutlineThickness * size;
    for (auto _ : state) {
        // The label surface is the text size in pixels, rounded up.
        cairo_surface_t* label = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil(text.width * kScale)),
            static_cast<int>(std::ceil(text.height * kScale)));
        cairo_t* cairo = cairo_create(label);
        cairo_scale(cairo, kScale * font->layoutScale(), kScale * font->layoutScale());
        UIFont::withPangoContext([&](PangoContext* context) {
            PangoLayout* layout = pango_layout_new(context);
            pango_layout_set_font_description(layout, font->layoutFontDescription());
            pango_layout_set_text(layout, "W", -1);
            cairo_set_source_rgb(cairo, 0.18, 1, 0.04);
            pango_cairo_show_layout(cairo, layout);
            g_object_unref(layout);
        });
        cairo_destroy(cairo);
        const int width = cairo_image_surface_get_width(label), height = cairo_image_surface_get_height(label);
        cairo_surface_t* silhouette = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo = cairo_create(silhouette);
        cairo_set_source_rgb(cairo, 1, 1, 1);
        // Painting white through the label's alpha gives a white silhouette of the letter.
        cairo_mask_surface(cairo, label, 0, 0);
        cairo_destroy(cairo);
        // Each copy is offset by t(1 + cos a) and t(1 + sin a), which runs from 0 to 2t. Widening
        // the canvas by 2t in pixels keeps every copy inside it.
        const int rim = static_cast<int>(std::ceil(2 * t * kScale));
        cairo_surface_t* canvas = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width + rim, height + rim);
        cairo = cairo_create(canvas);
        for (int angle = 0; angle < 360; angle += StickerTextView::kOutlineAngleStep) {
            const double radians = angle * M_PI / 180;
            cairo_set_source_surface(cairo, silhouette, (t + t * std::cos(radians)) * kScale, (t + t * std::sin(radians)) * kScale);
            // The offsets fall on fractional pixels, so this filter decides how each copy is
            // resampled.
            cairo_pattern_set_filter(cairo_get_source(cairo), CAIRO_FILTER_BILINEAR);
            cairo_paint(cairo);
        }
        // The label is painted last, at the centre offset (t, t), on top of all the copies.
        cairo_set_source_surface(cairo, label, t * kScale, t * kScale);
        cairo_paint(cairo);
        cairo_destroy(cairo);
        // Hands the pixel data to the optimiser as used before the three surfaces are freed.
        benchmark::DoNotOptimize(cairo_image_surface_get_data(canvas));
        cairo_surface_destroy(canvas);
        cairo_surface_destroy(silhouette);
        cairo_surface_destroy(label);
    }
}
BENCHMARK(BM_StickerDrawBaseline)->Arg(64)->Arg(600)->Unit(benchmark::kMillisecond);

std::string letterWithMarks(int64_t marks)
{
    // The letter is followed by `marks` copies of the same two bytes, so 1,000 marks make a
    // 2,001-byte string and 100,000 make 200,001.
    std::string text = "Z";
    for (int64_t i = 0; i < marks; ++i)
        text += "\xCC\x81";
    return text;
}

// A label of one letter and that many combining marks drawn at 40 points.
void BM_DrawCombiningMarks(benchmark::State& state)
{
    const std::string text = letterWithMarks(state.range(0));
    auto label = CATextLayer::create();
    // The layer is set up once: wrapped, in a 390 × 100 point box.
    label->setWrapped(true);
    label->setString(text);
    label->setFont(UIFont::systemFontOfSize(40));
    label->setFontSize(40);
    label->setBounds(CGRectMake(0, 0, 390, 100));
    for (auto _ : state) {
        // A new 3× bitmap in each iteration, so its creation is timed too.
        auto context = CGContext::createBitmap({ 390, 100 }, kScale, CGContext::Opaque::No);
        label->renderInContext(*context);
        benchmark::DoNotOptimize(context);
    }
}
BENCHMARK(BM_DrawCombiningMarks)->Arg(1000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The text system laying the same text out to measure it: the baseline.
void BM_MeasureCombiningMarks(benchmark::State& state)
{
    const std::string text = letterWithMarks(state.range(0));
    const auto font = UIFont::systemFontOfSize(40);
    for (auto _ : state)
        benchmark::DoNotOptimize(sizeWithAttributes(text, font));
}
BENCHMARK(BM_MeasureCombiningMarks)->Arg(1000)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace
