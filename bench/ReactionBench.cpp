#include "Vorn/ReactionEmitterScene.h"
#include "Vorn/ReactionEmitterView.h"
#include "Vorn/ReactionSweep.h"
#include "platform/foundation/SystemRandomNumberGenerator.h"
#include "platform/foundation/TestEnvironment.h"
#include "platform/graphics/CGContext.h"
#include "platform/uikit/UIImage.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr double kWidth = 390;
constexpr double kHeight = 844;
constexpr double kFrame = 1.0 / 60;

// A 30-point picture, as a snowflake would be.
std::shared_ptr<UIImage> flake()
{
    auto context = CGContext::createBitmap({ 30, 30 }, 1, CGContext::Opaque::No);
    context->setFillColor({ 1, 1, 1, 1 });
    context->fillRect(CGRectMake(0, 0, 30, 30));
    return UIImage::imageWithCGImage(context->makeImage(), 1);
}

// An emitter view whose scene holds `count` image reactions, spread over the
// view as the Box2D baseline (SpriteKitBench.cpp) spreads its bodies.
std::shared_ptr<ReactionEmitterView> emitterWithReactions(int count, const std::shared_ptr<UIImage>& image)
{
    auto view = ReactionEmitterView::create();
    view->setFrame(CGRectMake(0, 0, kWidth, kHeight));
    auto scene = std::dynamic_pointer_cast<ReactionEmitterScene>(view->scene());
    const int columns = 12;
    for (int i = 0; i < count; ++i) {
        const double x = 20 + (i % columns) * (kWidth - 40) / (columns - 1);
        const double y = 40 + (i / columns) * (kHeight - 80) / (count / columns + 1);
        scene->emitImage(image, static_cast<float>(x), static_cast<float>(kHeight - y), 30, 0);
    }
    return view;
}

// One display frame of the scene: its actions, the physics step with its
// contacts, and the sweep for reactions past the bars. Reactions that reach
// a bar leave, so the scene is made afresh each simulated second, before
// the lowest ones get there, to keep all of them in the measurement.
void BM_ReactionStep(benchmark::State& state)
{
    TestEnvironment env;
    SystemRandomNumberGenerator::shared().seed(1);
    const int count = static_cast<int>(state.range(0));
    const auto image = flake();
    std::shared_ptr<ReactionEmitterView> view;
    std::shared_ptr<SKScene> scene;
    double time = 0;
    int frame = 0;
    for (auto _ : state) {
        if (frame++ % 60 == 0) {
            state.PauseTiming();
            view = emitterWithReactions(count, image);
            scene = view->scene();
            state.ResumeTiming();
        }
        scene->processFrame(time += kFrame);
        ReactionSweep::sweep(*scene, ReactionEmitterScene::reactionsCategory, -ReactionEmitterScene::kBarDistance, kHeight + ReactionEmitterScene::kBarDistance);
    }
    state.counters["reactions"] = static_cast<double>(scene->children().size() - 2);
}
BENCHMARK(BM_ReactionStep)->Arg(500);

} // namespace
