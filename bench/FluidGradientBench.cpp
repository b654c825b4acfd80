#include "Vorn/FluidGradient.h"
#include "platform/declarative/UIHostingController.h"
#include "platform/foundation/SystemRandomNumberGenerator.h"
#include "platform/foundation/TestEnvironment.h"
#include "platform/graphics/CGContext.h"
#include "platform/quartzcore/CABase.h"
#include "platform/quartzcore/LayerRenderer.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <memory>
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
std::shared_ptr<Host> makeGradient(TestEnvironment& env)
{
    SystemRandomNumberGenerator::shared().seed(3);
    auto host = Host::create(FluidGradient(
        colors({ { 0.9, 0.2, 0.4, 1 }, { 0.2, 0.5, 0.9, 1 }, { 0.3, 0.9, 0.6, 1 }, { 0.9, 0.8, 0.2, 1 }, { 0.6, 0.3, 0.9, 1 } }),
        colors({ { 1, 1, 1, 1 }, { 1, 0.9, 0.7, 1 }, { 0.7, 0.9, 1, 1 } }), 1, 0.75));
    host->view()->setFrame(CGRectMake(0, 0, kScreen.width, kScreen.height));
    env.runUntilIdle();
    return host;
}

std::shared_ptr<FluidGradientView> gradientView(Host& host)
{
    return std::static_pointer_cast<FluidGradientView>(host.view()->subviews().at(0)->subviews().at(0));
}

std::vector<std::shared_ptr<BlobLayer>> blobsOf(const FluidGradientView& view)
{
    std::vector<std::shared_ptr<BlobLayer>> blobs;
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
        std::vector<std::shared_ptr<CAAnimation>> shown(blobs.size() * 3);
        const char* keys[] = { "opacity", "startPoint", "endPoint" };
        while (env.now() < 60) {
            auto timer = view->scheduledTimer();
            if (!timer || timer->fireDate() > 60)
                break;
            std::vector<double> due;
            for (const auto& blob : blobs)
                due.push_back(blob->nextAnimationTime());
            env.advance(timer->fireDate() - env.now() + 1e-6);
            ++fires;
            for (size_t i = 0; i < blobs.size(); ++i) {
                if (blobs[i]->nextAnimationTime() != due[i])
                    ++moves;
                for (size_t k = 0; k < 3; ++k) {
                    auto animation = blobs[i]->animationForKey(keys[k]);
                    if (animation != shown[i * 3 + k])
                        ++animations;
                    shown[i * 3 + k] = std::move(animation);
                }
            }
        }
        env.advance(60 - env.now());
        benchmark::DoNotOptimize(view);
    }
    state.counters["fires"] = benchmark::Counter(double(fires), benchmark::Counter::kAvgIterations);
    state.counters["moves"] = benchmark::Counter(double(moves), benchmark::Counter::kAvgIterations);
    state.counters["animations"] = benchmark::Counter(double(animations), benchmark::Counter::kAvgIterations);
    if (fires > moves)
        state.SkipWithError("a timer fire moved no blob");
}
BENCHMARK(BM_FluidGradientMinute)->Unit(benchmark::kMillisecond);

// One frame of the gradient mid-animation at scale 1, blur included;
// compare with BM_RadialGradientBaseline.
void BM_FluidGradientFrame(benchmark::State& state)
{
    TestEnvironment env;
    auto host = makeGradient(env);
    env.advance(3.5);
    for (auto _ : state) {
        auto context = CGContext::createBitmap(kScreen, 1, CGContext::Opaque::No);
        LayerRenderer::render(*host->view()->layer(), context->cairo());
        cairo_surface_flush(cairo_get_target(context->cairo()));
        benchmark::DoNotOptimize(context);
    }
}
BENCHMARK(BM_FluidGradientFrame)->Unit(benchmark::kMillisecond);

} // namespace
