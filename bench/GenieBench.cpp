#include "Vorn/GenieEffect.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A 300 by 600 point view pouring through the bottom edge of the export's
// destination in 1.5 s: 60 strips of 90 frames each.
void BM_GenieFrames(benchmark::State& state)
{
    const CGRect view = CGRectMake(45, 120, 300, 600);
    const CGRect destination = CGRectMake(175, -200, 40, 40);
    const std::vector<CGSize> strips(60, CGSize { 300, 10 });
    for (auto _ : state)
        benchmark::DoNotOptimize(genieFrames(RectEdge::Bottom, view, destination, strips, 1.5));
}
BENCHMARK(BM_GenieFrames)->Unit(benchmark::kMicrosecond);

} // namespace
