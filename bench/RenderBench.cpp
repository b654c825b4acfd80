/*
 * Times the drawing of one screen of 200 mixed layers in two ways. The first renders a CALayer
 * tree through the layer renderer. The second draws the same boxes, texts and images straight with
 * Cairo and Pango. Both sides read one shared item list, made once from a fixed pseudo-random
 * sequence, so they draw identical frames. Each timed iteration creates a fresh 3× bitmap, draws
 * into it and flushes it.
 */
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIFont.h"
#include "platform/quartzcore/CALayer.h"
#include "platform/quartzcore/CATextLayer.h"
#include "platform/quartzcore/LayerRenderer.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr CGSize kScreen { 390, 844 };
// Both sides render at three pixels per point, so every frame is a 1170 × 2532 pixel surface.
constexpr double kScale = 3;
constexpr int kLayerCount = 200;

// One layer of the screen: a coloured box, a text, an image, some turned,
// some with rounded corners.
struct Item {
    enum class Kind { Box, Text, Image };
    Kind kind;
    CGRect frame;
    RGBAColor color;
    double angle = 0;
    double cornerRadius = 0;
    std::string text;
    double fontSize = 0;
    // Set only for Image items; Box and Text items leave it empty.
    std::shared_ptr<CGImage> image;
};

// Six 10-point vertical stripes across a 60-point square. The red component depends on the seed
// and the stripe: seed 1, stripe 2 gives (40 + 60) % 256 / 255 = 100/255.
std::shared_ptr<CGImage> makeImage(int seed)
{
    auto context = CGContext::createBitmap({ 60, 60 }, kScale, CGContext::Opaque::No);
    for (int i = 0; i < 6; ++i) {
        context->setFillColor({ (seed * 40 + i * 30) % 256 / 255.0, (i * 50) % 256 / 255.0, 0.5, 1 });
        context->fillRect(CGRectMake(i * 10, 0, 10, 60));
    }
    return context->makeImage();
}

// The same screen for both benchmarks, from a fixed sequence.
const std::vector<Item>& screenItems()
{
    // Built on the first call and kept, so both benchmarks see the same items. The order of the
    // next() calls fixes every value, and changing that order changes all later items.
    static const std::vector<Item> items = [] {
        const std::shared_ptr<CGImage> images[] = { makeImage(1), makeImage(2), makeImage(3) };
        std::vector<Item> made;
        uint32_t state = 12345;
        // A linear congruential step that wraps modulo 2^32 through unsigned overflow. Four
        // decimal digits are taken from its upper bits and scaled into [0, limit).
        auto next = [&state](double limit) {
            state = state * 1664525u + 1013904223u;
            return (state >> 8) % 10000 / 10000.0 * limit;
        };
        for (int i = 0; i < kLayerCount; ++i) {
            Item item;
            // In each run of ten indices, 0–5 are boxes, 6–7 texts and 8–9 images, giving 120, 40
            // and 40 of the 200.
            const int kind = i % 10;
            item.kind = kind < 6 ? Item::Kind::Box : kind < 8 ? Item::Kind::Text : Item::Kind::Image;
            const double width = item.kind == Item::Kind::Image ? 60 : 40 + next(200);
            const double height = item.kind == Item::Kind::Image ? 60 : item.kind == Item::Kind::Text ? 24 : 20 + next(60);
            // Origins are drawn from [0, screen size − item size), so every item lies on screen
            // before any rotation.
            item.frame = CGRectMake(next(kScreen.width - width), next(kScreen.height - height), width, height);
            item.color = { next(1), next(1), next(1), 1 };
            // Only index 5 of each ten, always a box, is turned, by up to half a radian either
            // way.
            if (kind == 5)
                item.angle = next(1) - 0.5;
            // Indices 3, 23, 43 and so on are all boxes, so only boxes get the 8-point corners.
            if (i % 20 == 3)
                item.cornerRadius = 8;
            if (item.kind == Item::Kind::Text) {
                item.text = "Item " + std::to_string(i) + " of the list";
                item.fontSize = 14 + i % 3 * 2;
            }
            if (item.kind == Item::Kind::Image)
                item.image = images[i % 3];
            made.push_back(std::move(item));
        }
        return made;
    }();
    return items;
}

std::shared_ptr<CALayer> makeScreenLayer()
{
    auto root = CALayer::create();
    root->setFrame(CGRectMake(0, 0, kScreen.width, kScreen.height));
    root->setBackgroundColor(RGBAColor { 1, 1, 1, 1 });
    for (const auto& item : screenItems()) {
        std::shared_ptr<CALayer> layer;
        if (item.kind == Item::Kind::Text) {
            auto text = CATextLayer::create();
            text->setString(item.text);
            text->setFontSize(item.fontSize);
            text->setForegroundColor(item.color);
            layer = text;
        } else {
            layer = CALayer::create();
            if (item.kind == Item::Kind::Box)
                layer->setBackgroundColor(item.color);
            // For boxes item.image is empty, so only image layers end up with contents.
            layer->setContents(item.image);
            layer->setContentsScale(kScale);
        }
        layer->setFrame(item.frame);
        layer->setCornerRadius(item.cornerRadius);
        if (item.angle != 0)
            layer->setTransform(CATransform3DMakeRotation(item.angle, 0, 0, 1));
        root->addSublayer(layer);
    }
    return root;
}

void BM_RenderScreen(benchmark::State& state)
{
    // The tree is built once, outside the timed loop.
    const auto root = makeScreenLayer();
    for (auto _ : state) {
        auto context = CGContext::createBitmap(kScreen, kScale, CGContext::Opaque::No);
        LayerRenderer::render(*root, context->cairo());
        cairo_surface_flush(cairo_get_target(context->cairo()));
        benchmark::DoNotOptimize(context);
    }
}
BENCHMARK(BM_RenderScreen)->Unit(benchmark::kMillisecond);

void roundedRect(cairo_t* cairo, double width, double height, double radius)
{
    if (radius <= 0) {
        cairo_rectangle(cairo, 0, 0, width, height);
        return;
    }
    // The new sub-path keeps the first arc from being joined by a line to any earlier current
    // point. The arcs then run clockwise from the top-right corner, with Cairo's y pointing down.
    // The 8-point radius fits because boxes are at least 40 × 20.
    cairo_new_sub_path(cairo);
    cairo_arc(cairo, width - radius, radius, radius, -M_PI / 2, 0);
    cairo_arc(cairo, width - radius, height - radius, radius, 0, M_PI / 2);
    cairo_arc(cairo, radius, height - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cairo, radius, radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cairo);
}

// Every layer's drawing done straight with Cairo and Pango, with the same
// font options as the text system's.
void BM_CairoBaseline(benchmark::State& state)
{
    const auto& items = screenItems();
    // The font map, the context and the options are made once, outside the timed loop.
    PangoFontMap* fontMap = pango_cairo_font_map_new();
    PangoContext* pango = pango_font_map_create_context(fontMap);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(pango, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(pango, FALSE);

    for (auto _ : state) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32,
            static_cast<int>(kScreen.width * kScale), static_cast<int>(kScreen.height * kScale));
        cairo_t* cairo = cairo_create(surface);
        // Scaling by kScale lets all the drawing below use point coordinates.
        cairo_scale(cairo, kScale, kScale);
        cairo_set_source_rgb(cairo, 1, 1, 1);
        cairo_rectangle(cairo, 0, 0, kScreen.width, kScreen.height);
        cairo_fill(cairo);
        for (const auto& item : items) {
            const CGRect& frame = item.frame;
            cairo_save(cairo);
            // Translate to the frame centre, rotate, then move back by half the size. Rotation is
            // then about the centre, and the origin ends at the frame's rotated top-left corner.
            cairo_translate(cairo, CGRectGetMidX(frame), CGRectGetMidY(frame));
            cairo_rotate(cairo, item.angle);
            cairo_translate(cairo, -frame.size.width / 2, -frame.size.height / 2);
            switch (item.kind) {
            case Item::Kind::Box:
                cairo_set_source_rgba(cairo, item.color.red, item.color.green, item.color.blue, item.color.alpha);
                roundedRect(cairo, frame.size.width, frame.size.height, item.cornerRadius);
                cairo_fill(cairo);
                break;
            case Item::Kind::Image:
                cairo_rectangle(cairo, 0, 0, frame.size.width, frame.size.height);
                cairo_clip(cairo);
                // Maps the image's pixel size onto the frame size; the clip above keeps the padded
                // edges inside the frame.
                cairo_scale(cairo, frame.size.width / static_cast<double>(item.image->width()), frame.size.height / static_cast<double>(item.image->height()));
                cairo_set_source_surface(cairo, item.image->surface(), 0, 0);
                // Pad repeats the edge pixels, so filtering at the image border does not fade
                // toward transparency.
                cairo_pattern_set_extend(cairo_get_source(cairo), CAIRO_EXTEND_PAD);
                cairo_paint(cairo);
                break;
            case Item::Kind::Text: {
                // A layout and a font description are made for each text item in every frame, so
                // their cost is measured.
                PangoLayout* layout = pango_layout_new(pango);
                PangoFontDescription* font = pango_font_description_new();
                pango_font_description_set_family(font, UIFont::kSystemFamilyName);
                // Absolute size is given in Pango units, hence the multiplication by PANGO_SCALE;
                // under the 3× scale it comes out in points.
                pango_font_description_set_absolute_size(font, item.fontSize * PANGO_SCALE);
                pango_layout_set_font_description(layout, font);
                pango_font_description_free(font);
                pango_layout_set_text(layout, item.text.c_str(), -1);
                cairo_rectangle(cairo, 0, 0, frame.size.width, frame.size.height);
                cairo_clip(cairo);
                cairo_set_source_rgba(cairo, item.color.red, item.color.green, item.color.blue, item.color.alpha);
                pango_cairo_show_layout(cairo, layout);
                g_object_unref(layout);
                break;
            }
            }
            // Restore also drops this item's clip and transform before the next item.
            cairo_restore(cairo);
        }
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(surface);
        cairo_destroy(cairo);
        cairo_surface_destroy(surface);
    }
    g_object_unref(pango);
    g_object_unref(fontMap);
}
BENCHMARK(BM_CairoBaseline)->Unit(benchmark::kMillisecond);

} // namespace
