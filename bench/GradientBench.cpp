/*
 * Times one frame of soft coloured blobs drawn two ways. The first draws them straight as Cairo
 * radial patterns. The second renders them as gradient layers through the layer renderer, with a
 * blur and an overlay-blended highlight group. Both sides take their shapes from the same Blob
 * tables and the same stop locations, so the two timings cover the same geometry and colours.
 */
#include "platform/graphics/CGContext.h"
#include "platform/quartzcore/CAGradientLayer.h"
#include "platform/quartzcore/CALayer.h"
#include "platform/quartzcore/LayerRenderer.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Screen size in points; every Blob field is a fraction of it.
constexpr CGSize kScreen { 390, 844 };

// A soft blob: a radial gradient solid to 90% of its ellipse, then fading out.
struct Blob {
    CGPoint centre;
    CGSize extent;
    RGBAColor color;
    double opacity;
};

const std::vector<Blob> kBase = {
    { { 0.2, 0.3 }, { 0.5, 0.4 }, { 0.9, 0.2, 0.4, 1 }, 0.9 },
    { { 0.7, 0.2 }, { 0.4, 0.3 }, { 0.2, 0.5, 0.9, 1 }, 0.7 },
    { { 0.5, 0.6 }, { 0.6, 0.5 }, { 0.3, 0.9, 0.6, 1 }, 1.0 },
    { { 0.1, 0.9 }, { 0.3, 0.6 }, { 0.9, 0.8, 0.2, 1 }, 0.6 },
    { { 0.8, 0.8 }, { 0.7, 0.2 }, { 0.6, 0.3, 0.9, 1 }, 0.8 },
};
const std::vector<Blob> kHighlights = {
    { { 0.4, 0.4 }, { 0.3, 0.3 }, { 1, 1, 1, 1 }, 0.6 },
    { { 0.6, 0.7 }, { 0.5, 0.2 }, { 1, 0.9, 0.7, 1 }, 0.8 },
    { { 0.3, 0.1 }, { 0.2, 0.4 }, { 0.7, 0.9, 1, 1 }, 0.5 },
};
// Stop positions, matched index by index with the three colours from blobColors.
const std::vector<double> kLocations = { 0, 0.9, 1 };

// The colour is solid at 0 and 0.9, then the same RGB with alpha 0 at 1, so only alpha changes
// across the last tenth.
std::vector<RGBAColor> blobColors(const Blob& blob)
{
    RGBAColor clear = blob.color;
    clear.alpha = 0;
    return { blob.color, blob.color, clear };
}

void fillRadial(cairo_t* cairo, const Blob& blob)
{
    const double radiusX = blob.extent.width * kScreen.width, radiusY = blob.extent.height * kScreen.height;
    cairo_pattern_t* pattern = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
    cairo_matrix_t matrix;
    // Translate first, then scale, so a user point becomes ((x - cx) / rx, (y - cy) / ry) and the
    // ellipse's edge lands on the unit circle. For the first base blob, rx = 0.5 × 390 = 195 and
    // cx = 0.2 × 390 = 78, so x = 273 maps to 1.
    cairo_matrix_init_scale(&matrix, 1 / radiusX, 1 / radiusY);
    cairo_matrix_translate(&matrix, -blob.centre.x * kScreen.width, -blob.centre.y * kScreen.height);
    cairo_pattern_set_matrix(pattern, &matrix);
    const auto colors = blobColors(blob);
    // Blob opacity is folded into each stop's alpha instead of being applied as a separate paint.
    for (size_t i = 0; i < colors.size(); ++i)
        cairo_pattern_add_color_stop_rgba(pattern, kLocations[i], colors[i].red, colors[i].green, colors[i].blue, colors[i].alpha * blob.opacity);
    // Pad carries the last, transparent stop past radius 1, so filling the whole screen leaves
    // everything outside the ellipse unchanged.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_rectangle(cairo, 0, 0, kScreen.width, kScreen.height);
    cairo_set_source(cairo, pattern);
    cairo_fill(cairo);
    cairo_pattern_destroy(pattern);
}

// The blobs drawn with Cairo alone, highlights overlaid as one group, no blur.
void BM_RadialGradientBaseline(benchmark::State& state)
{
    for (auto _ : state) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(kScreen.width), static_cast<int>(kScreen.height));
        cairo_t* cairo = cairo_create(surface);
        for (const auto& blob : kBase)
            fillRadial(cairo, blob);
        // Highlights go into an intermediate group, which is then composited onto the base once
        // with the overlay operator.
        cairo_push_group(cairo);
        for (const auto& blob : kHighlights)
            fillRadial(cairo, blob);
        cairo_pop_group_to_source(cairo);
        cairo_set_operator(cairo, CAIRO_OPERATOR_OVERLAY);
        cairo_paint(cairo);
        // Flushing completes the image data before the surface is handed to DoNotOptimize and
        // freed.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(surface);
        cairo_destroy(cairo);
        cairo_surface_destroy(surface);
    }
}
BENCHMARK(BM_RadialGradientBaseline)->Unit(benchmark::kMillisecond);

std::shared_ptr<CALayer> makeContainer(const std::vector<Blob>& blobs)
{
    auto container = CALayer::create();
    container->setFrame(CGRectMake(0, 0, kScreen.width, kScreen.height));
    for (const auto& blob : blobs) {
        auto layer = CAGradientLayer::create();
        layer->setFrame(CGRectMake(0, 0, kScreen.width, kScreen.height));
        layer->setType(CAGradientLayer::Type::Radial);
        layer->setColors(blobColors(blob));
        layer->setLocations(kLocations);
        layer->setStartPoint(blob.centre);
        // The end point sits one extent from the centre, in the same screen fractions that
        // fillRadial multiplies by kScreen.
        layer->setEndPoint({ blob.centre.x + blob.extent.width, blob.centre.y + blob.extent.height });
        layer->setOpacity(blob.opacity);
        container->addSublayer(layer);
    }
    return container;
}

// The same blobs as gradient layers through the renderer, the whole field
// blurred by the smaller side to the power 0.75 (about 88 points).
void BM_GradientLayersFrame(benchmark::State& state)
{
    // The layer tree is built once, so only bitmap creation, rendering and the flush are timed.
    auto field = CALayer::create();
    field->setFrame(CGRectMake(0, 0, kScreen.width, kScreen.height));
    field->setBlurRadius(std::pow(std::min(kScreen.width, kScreen.height), 0.75));
    field->addSublayer(makeContainer(kBase));
    auto highlights = makeContainer(kHighlights);
    // The highlights container carries the overlay blend, like the group composited with the
    // overlay operator in the baseline.
    highlights->setCompositingFilter("CIOverlayBlendMode");
    field->addSublayer(highlights);
    for (auto _ : state) {
        auto context = CGContext::createBitmap(kScreen, 1, CGContext::Opaque::No);
        LayerRenderer::render(*field, context->cairo());
        cairo_surface_flush(cairo_get_target(context->cairo()));
        benchmark::DoNotOptimize(context);
    }
}
BENCHMARK(BM_GradientLayersFrame)->Unit(benchmark::kMillisecond);

} // namespace
