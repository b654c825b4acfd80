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

// One display frame of an emitter scene holding `count` image reactions,
// spread over the view as the Box2D baseline spreads its bodies: the scene's
// frame (actions, the physics step, contacts) and the sweep for reactions
// past the bars.
void BM_ReactionStep(benchmark::State& state)
{
    TestEnvironment env;
    SystemRandomNumberGenerator::shared().seed(1);
    const int count = static_cast<int>(state.range(0));
    auto view = ReactionEmitterView::create();
    view->setFrame(CGRectMake(0, 0, kWidth, kHeight));
    auto scene = std::dynamic_pointer_cast<ReactionEmitterScene>(view->scene());
    auto image = flake();
    const int columns = 12;
    for (int i = 0; i < count; ++i) {
        const double x = 20 + (i % columns) * (kWidth - 40) / (columns - 1);
        const double y = 40 + (i / columns) * (kHeight - 80) / (count / columns + 1);
        scene->emitImage(image, static_cast<float>(x), static_cast<float>(kHeight - y), 30, 0);
    }
    double time = 0;
    for (auto _ : state) {
        scene->processFrame(time += kFrame);
        ReactionSweep::sweep(*scene, ReactionEmitterScene::reactionsCategory, -ReactionEmitterScene::kBarDistance, kHeight + ReactionEmitterScene::kBarDistance);
    }
}
BENCHMARK(BM_ReactionStep)->Arg(500);

} // namespace
