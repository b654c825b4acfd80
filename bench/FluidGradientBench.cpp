/*
 * Benchmarks a fluid gradient view in two ways: a minute of virtual time driven by its timer, and
 * single rendered frames at two blur exponents. makeGradient builds a seeded, laid-out host inside
 * a TestEnvironment, and gradientView and blobsOf reach into its view tree. For each frame
 * benchmark there is a baseline: shownBlobs captures what the blobs display, and CoarsePipeline
 * redraws them with Cairo and the box blur alone. Before the baseline is timed, largestDifference
 * compares its picture with the renderer's, and the benchmark is skipped if they disagree, so
 * unlike pictures are never timed against each other.
 */
#include "Vorn/FluidGradient.h"
#include "platform/declarative/UIHostingController.h"
#include "platform/foundation/SystemRandomNumberGenerator.h"
#include "platform/foundation/TestEnvironment.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/CairoBlur.h"
#include "platform/quartzcore/CABase.h"
#include "platform/quartzcore/LayerRenderer.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr CGSize kScreen { 390, 844 };

using Host = UIHostingController<FluidGradient>;

std::vector<Color> colors(std::initializer_list<RGBAColor> components)
{
    std::vector<Color> list;
    for (const auto& color : components)
        list.emplace_back(UIColor::colorWithCGColor(color));
    return list;
}

// A laid-out screen-sized gradient with 5 blobs and 3 highlights.
std::shared_ptr<Host> makeGradient(TestEnvironment& env, double blur = 0.75)
{
    // Fixes the shared generator's state before the gradient is built, so each build starts from
    // the same random sequence.
    SystemRandomNumberGenerator::shared().seed(3);
    auto host = Host::create(FluidGradient(
        colors({ { 0.9, 0.2, 0.4, 1 }, { 0.2, 0.5, 0.9, 1 }, { 0.3, 0.9, 0.6, 1 }, { 0.9, 0.8, 0.2, 1 }, { 0.6, 0.3, 0.9, 1 } }),
        colors({ { 1, 1, 1, 1 }, { 1, 0.9, 0.7, 1 }, { 0.7, 0.9, 1, 1 } }), 1, blur));
    host->view()->setFrame(CGRectMake(0, 0, kScreen.width, kScreen.height));
    // Lets layout and queued work finish, so the returned host already holds its view and blobs.
    env.runUntilIdle();
    return host;
}

std::shared_ptr<FluidGradientView> gradientView(Host& host)
{
    // Expects the gradient view to be the first subview of the hosting view's first subview. at()
    // throws if either level is empty, and the cast does not check the type.
    return std::static_pointer_cast<FluidGradientView>(host.view()->subviews().at(0)->subviews().at(0));
}

std::vector<std::shared_ptr<BlobLayer>> blobsOf(const FluidGradientView& view)
{
    std::vector<std::shared_ptr<BlobLayer>> blobs;
    // Base blobs come first, then highlights. The minute benchmark's per-blob arrays depend on
    // this order staying the same across calls.
    for (const auto* container : { view.baseLayer().get(), view.highlightLayer().get() }) {
        for (const auto& layer : container->sublayers())
            blobs.push_back(std::static_pointer_cast<BlobLayer>(layer));
    }
    return blobs;
}

// One minute of virtual time, timer fire by timer fire, with the display
// frames in between.
void BM_FluidGradientMinute(benchmark::State& state)
{
    int64_t fires = 0, moves = 0, animations = 0;
    for (auto _ : state) {
        TestEnvironment env;
        auto host = makeGradient(env);
        auto view = gradientView(*host);
        const auto blobs = blobsOf(*view);
        // Holds three slots per blob, one for each key below, all starting null, so the first
        // animation seen on a key counts.
        std::vector<std::shared_ptr<CAAnimation>> shown(blobs.size() * 3);
        const char* keys[] = { "opacity", "startPoint", "endPoint" };
        while (env.now() < 60) {
            auto timer = view->scheduledTimer();
            // Stops once no timer is scheduled or its next fire falls past the minute.
            if (!timer || timer->fireDate() > 60)
                break;
            // Snapshots each blob's next animation time before the fire, so a changed value
            // afterwards shows which blobs the fire rescheduled.
            std::vector<double> due;
            for (const auto& blob : blobs)
                due.push_back(blob->nextAnimationTime());
            // Moves just past the fire date so the timer surely fires. For example, with now at
            // 2.0 and the fire at 3.5, this advances 1.500001 s.
            env.advance(timer->fireDate() - env.now() + 1e-6);
            ++fires;
            for (size_t i = 0; i < blobs.size(); ++i) {
                if (blobs[i]->nextAnimationTime() != due[i])
                    ++moves;
                for (size_t k = 0; k < 3; ++k) {
                    auto animation = blobs[i]->animationForKey(keys[k]);
                    // Compares pointers, so a new animation object on a key counts even if its
                    // values match the old one.
                    if (animation != shown[i * 3 + k])
                        ++animations;
                    shown[i * 3 + k] = std::move(animation);
                }
            }
        }
        // Runs out the rest of the minute, so every iteration covers the same 60 s of frames.
        env.advance(60 - env.now());
        benchmark::DoNotOptimize(view);
    }
    state.counters["fires"] = benchmark::Counter(double(fires), benchmark::Counter::kAvgIterations);
    state.counters["moves"] = benchmark::Counter(double(moves), benchmark::Counter::kAvgIterations);
    state.counters["animations"] = benchmark::Counter(double(animations), benchmark::Counter::kAvgIterations);
    // The counts are totals over all iterations. If every fire moved at least one blob, moves
    // would be at least fires.
    if (fires > moves)
        state.SkipWithError("a timer fire moved no blob");
}
BENCHMARK(BM_FluidGradientMinute)->Unit(benchmark::kMillisecond);

// The blur exponents of the frames below: the view type's own, whose radius
// on this screen (88 points) makes the renderer draw and blur 8 times
// coarser per axis, and one whose radius (6 points) keeps it at full
// resolution.
constexpr double kCoarseBlur = 0.75;
// Worked numbers: 390^0.3 is about 6 points, and floor(6 / 4) = 1. For kCoarseBlur, 390^0.75 is
// about 88, and floor(88 / 4) = 22, clamped to 8.
constexpr double kFullResolutionBlur = 0.3;

// One frame of the gradient mid-animation at scale 1, blur included;
// compare with BM_FluidGradientCoarseBaseline.
void renderFrame(benchmark::State& state, double blur)
{
    TestEnvironment env;
    auto host = makeGradient(env, blur);
    // 3.5 s in, the blobs are mid-animation, so their presentation values lie between their
    // endpoints.
    env.advance(3.5);
    for (auto _ : state) {
        // Allocated inside the loop, so the timed work includes a new bitmap, as the baseline's
        // draw includes its surfaces.
        auto context = CGContext::createBitmap(kScreen, 1, CGContext::Opaque::No);
        LayerRenderer::render(*host->view()->layer(), context->cairo());
        // Makes Cairo finish pending drawing on the target before the iteration ends.
        cairo_surface_flush(cairo_get_target(context->cairo()));
        benchmark::DoNotOptimize(context);
    }
}

void BM_FluidGradientFrame(benchmark::State& state)
{
    renderFrame(state, kCoarseBlur);
}
BENCHMARK(BM_FluidGradientFrame)->Unit(benchmark::kMillisecond);

// Compare with BM_FluidGradientFullResolutionBaseline.
void BM_FluidGradientFullResolutionFrame(benchmark::State& state)
{
    renderFrame(state, kFullResolutionBlur);
}
BENCHMARK(BM_FluidGradientFullResolutionFrame)->Unit(benchmark::kMillisecond);

// What a blob shows in the frame: its gradient at its displayed place.
struct ShownBlob {
    CGPoint start, end;
    std::vector<RGBAColor> colors;
    std::vector<double> locations;
    double opacity;
};

std::vector<ShownBlob> shownBlobs(const CALayer& container)
{
    std::vector<ShownBlob> blobs;
    for (const auto& layer : container.sublayers()) {
        // Reads the presentation layer, so mid-animation values are captured rather than the model
        // values.
        const auto shown = std::static_pointer_cast<CAGradientLayer>(layer->presentationLayer());
        // Locations that are unset become an empty list.
        blobs.push_back({ shown->startPoint(), shown->endPoint(), shown->colors(), shown->locations().value_or(std::vector<double> {}), shown->opacity() });
    }
    return blobs;
}

void fillRadial(cairo_t* cairo, const ShownBlob& blob)
{
    // Takes the radii from the start-to-end distance in unit coordinates, scaled to points. Start
    // (0.5, 0.5) and end (0.8, 0.6) give 117 by 84.4.
    const double radiusX = std::abs(blob.end.x - blob.start.x) * kScreen.width, radiusY = std::abs(blob.end.y - blob.start.y) * kScreen.height;
    cairo_pattern_t* pattern = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
    cairo_matrix_t matrix;
    // Maps a user-space point p to (p - center) / radius, so the blob's edge lands on the unit
    // circle of the radial pattern.
    cairo_matrix_init_scale(&matrix, 1 / radiusX, 1 / radiusY);
    cairo_matrix_translate(&matrix, -blob.start.x * kScreen.width, -blob.start.y * kScreen.height);
    cairo_pattern_set_matrix(pattern, &matrix);
    for (size_t i = 0; i < blob.colors.size(); ++i) {
        const auto& color = blob.colors[i];
        // Folds the layer's opacity into each stop's alpha.
        cairo_pattern_add_color_stop_rgba(pattern, blob.locations[i], color.red, color.green, color.blue, color.alpha * blob.opacity);
    }
    // PAD carries the outermost stop's colour beyond the radius to the edge of the screen.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_rectangle(cairo, 0, 0, kScreen.width, kScreen.height);
    cairo_set_source(cairo, pattern);
    cairo_fill(cairo);
    cairo_pattern_destroy(pattern);
}

struct SurfaceRelease {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;

// The renderer's blur pipeline done with Cairo and the platform's box blur
// alone, on the blobs a frame shows: the blobs (highlights overlaid as one
// group) drawn into an image `coarse` times smaller per axis that covers the
// screen and the blur's reach around it, blurred there, and scaled back up
// smoothly onto the screen.
struct CoarsePipeline {
    CoarsePipeline(const FluidGradientView& view, double blur)
        : base(shownBlobs(*view.baseLayer()))
        , highlights(shownBlobs(*view.highlightLayer()))
        , sigma(std::min(std::pow(std::min(kScreen.width, kScreen.height), blur), FluidGradient::kMaxBlurRadius))
        // The renderer's rule: as coarse as keeps 4 pixels per standard deviation, at most 8.
        , coarse(std::clamp(std::floor(sigma / 4), 1.0, 8.0))
    {
        const auto radii = boxRadii(sigma);
        reach = radii[0] + radii[1] + radii[2];
    }

    Surface draw() const
    {
        // Adds the blur's reach on every side, then divides by coarse. With coarse 8 and reach
        // 100, the width is ceil(590 / 8) = 74 pixels.
        Surface small(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil((kScreen.width + 2 * reach) / coarse)),
            static_cast<int>(std::ceil((kScreen.height + 2 * reach) / coarse))));
        cairo_t* offscreen = cairo_create(small.get());
        // Scale and then translate, so drawing in screen points lands in the small image offset by
        // the reach.
        cairo_scale(offscreen, 1 / coarse, 1 / coarse);
        cairo_translate(offscreen, reach, reach);
        for (const auto& blob : base)
            fillRadial(offscreen, blob);
        // Highlights are drawn into their own group and then composited with OVERLAY as a single
        // layer over the base.
        cairo_push_group(offscreen);
        for (const auto& blob : highlights)
            fillRadial(offscreen, blob);
        cairo_pop_group_to_source(offscreen);
        cairo_set_operator(offscreen, CAIRO_OPERATOR_OVERLAY);
        cairo_paint(offscreen);
        cairo_destroy(offscreen);
        // Converts the deviation to small-image pixels: 88 points at coarse 8 becomes 11.
        blurImage(small.get(), sigma / coarse);

        Surface screen(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(kScreen.width), static_cast<int>(kScreen.height)));
        cairo_t* cairo = cairo_create(screen.get());
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(small.get());
        cairo_matrix_t toImage;
        // Maps a screen point x to (x + reach) / coarse in the small image, the inverse of the
        // drawing transform above.
        cairo_matrix_init_scale(&toImage, 1 / coarse, 1 / coarse);
        cairo_matrix_translate(&toImage, reach, reach);
        cairo_pattern_set_matrix(pattern, &toImage);
        // Bilinear filtering scales the image up smoothly, and PAD repeats its edge pixels instead
        // of fading to transparent.
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_set_source(cairo, pattern);
        cairo_paint(cairo);
        cairo_pattern_destroy(pattern);
        cairo_destroy(cairo);
        cairo_surface_flush(screen.get());
        return screen;
    }

    std::vector<ShownBlob> base;
    std::vector<ShownBlob> highlights;
    double sigma;
    double coarse;
    double reach = 0;
};

// The largest difference of a channel between the two pictures, over a grid of points.
double largestDifference(cairo_surface_t* baseline, const CGImage& frame)
{
    const unsigned char* data = cairo_image_surface_get_data(baseline);
    const int stride = cairo_image_surface_get_stride(baseline);
    double largest = 0;
    // Samples 11 rows by 7 columns, 77 points in all.
    for (int y = 20; y < kScreen.height; y += 80) {
        for (int x = 15; x < kScreen.width; x += 60) {
            uint32_t pixel;
            // memcpy reads the ARGB32 pixel as a native-endian word, which is how Cairo stores it,
            // without an aliasing cast.
            std::memcpy(&pixel, data + y * stride + x * 4, sizeof pixel);
            // Alpha sits in the top byte. The colour channels are premultiplied, so red is divided
            // by alpha, and only where alpha exceeds 0.1 to keep rounding from being amplified.
            const double alpha = (pixel >> 24) / 255.0;
            const RGBAColor shown = frame.colorAt(static_cast<size_t>(x), static_cast<size_t>(y));
            largest = std::max(largest, std::abs(alpha - shown.alpha));
            if (alpha > 0.1)
                largest = std::max(largest, std::abs(((pixel >> 16) & 0xff) / 255.0 / alpha - shown.red));
        }
    }
    return largest;
}

void renderBaseline(benchmark::State& state, double blur)
{
    TestEnvironment env;
    auto host = makeGradient(env, blur);
    env.advance(3.5);
    const CoarsePipeline pipeline(*gradientView(*host), blur);
    // Like with like: the baseline must show the frame's picture.
    auto context = CGContext::createBitmap(kScreen, 1, CGContext::Opaque::No);
    LayerRenderer::render(*host->view()->layer(), context->cairo());
    // Allows at most 5% of a channel's range. Beyond that, the baseline would time a different
    // picture, so the benchmark is skipped.
    if (const double difference = largestDifference(pipeline.draw().get(), *context->makeImage()); difference > 0.05) {
        state.SkipWithError(("the baseline's picture differs from the frame's by " + std::to_string(difference)).c_str());
        return;
    }
    for (auto _ : state) {
        auto screen = pipeline.draw();
        benchmark::DoNotOptimize(screen);
    }
    // Reports the reduction factor the baseline used, so the two blur settings can be told apart
    // in the results.
    state.counters["coarse"] = pipeline.coarse;
}

void BM_FluidGradientCoarseBaseline(benchmark::State& state)
{
    renderBaseline(state, kCoarseBlur);
}
BENCHMARK(BM_FluidGradientCoarseBaseline)->Unit(benchmark::kMillisecond);

void BM_FluidGradientFullResolutionBaseline(benchmark::State& state)
{
    renderBaseline(state, kFullResolutionBlur);
}
BENCHMARK(BM_FluidGradientFullResolutionBaseline)->Unit(benchmark::kMillisecond);

} // namespace
