#include "Vorn/FluidGradient.h"
#include "platform/foundation/Dispatch.h"
#include "platform/quartzcore/CALayer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// A layer that sizes its sublayers to its bounds (the fluid gradient's
// container of blobs) is given `count` new sublayers one by one, and laid
// out in the pass that follows: linear in the count, not quadratic.
void BM_AddSublayers(benchmark::State& state)
{
    const auto count = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        auto container = ResizableLayer::create();
        container->setFrame(CGRectMake(0, 0, 390, 844));
        dispatch::drainMainQueue();
        std::vector<std::shared_ptr<CALayer>> layers(static_cast<size_t>(count));
        for (auto& layer : layers)
            layer = CALayer::create();
        state.ResumeTiming();

        for (const auto& layer : layers)
            container->addSublayer(layer);
        dispatch::drainMainQueue();

        state.PauseTiming();
        if (container->sublayers().back()->bounds().size != CGSizeMake(390, 844)) {
            state.SkipWithError("the sublayers were not laid out");
            break;
        }
        layers.clear();
        container.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(count);
}
BENCHMARK(BM_AddSublayers)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
