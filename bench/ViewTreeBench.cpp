/*
 * Measures how long JavaScript takes to build a scroll view of 1000 or 10000 rows under a shared
 * root view, with the main queue laying it out. rootTag makes the root once, writes its tag into
 * JavaScript as globalThis.root, and returns that same tag on every later call. Each iteration
 * runs the builder on the JavaScript thread and then drains the main queue. The content-height
 * check and the teardown of the scroll view run with timing paused.
 */
#include "bench/BenchBridge.h"
#include "framework/RootView.h"
#include "framework/ScrollComponentView.h"
#include "framework/UIManager.h"
#include "platform/foundation/Dispatch.h"
#include "platform/uikit/UIScrollView.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// Each row gets this height, so after layout the content height is count * kRowHeight; for example
// 1000 rows give 50000.
constexpr double kRowHeight = 50;

// A root view for JavaScript to place views under, made once.
int rootTag()
{
    // A function-local static, so the lambda runs only on the first call and the root view stays
    // alive for the rest of the program.
    static const auto root = [] {
        auto& bench = BenchBridge::shared();
        auto view = RootView::create(bench.bridge(), "Bench", Value::Dictionary {});
        // The builder script inserts under `root`, so the tag must be a JavaScript global before
        // any iteration runs.
        bench.evaluate("globalThis.root = " + std::to_string(*bench.bridge()->uiManager()->reactTagForView(*view)));
        return view;
    }();
    return *BenchBridge::shared().bridge()->uiManager()->reactTagForView(*root);
}

// A feed: a scroll view under the root, given `count` rows one by one from
// JavaScript. The main queue has not run meanwhile, so the rows arrive in one
// turn and the next turn lays the tree out.
void BM_InsertChildren(benchmark::State& state)
{
    auto& bench = BenchBridge::shared();
    rootTag();
    // Kept as a double so it can be passed as a JavaScript number and compared directly with the
    // content height.
    const auto count = static_cast<double>(state.range(0));
    const std::string source = "(count) => {"
                               "  const scroll = host.views.create(\"ScrollView\");"
                               "  host.views.insertChild(root, scroll, 0);"
                               "  host.views.setFrame(scroll, 0, 0, 320, 480);"
                               "  for (let i = 0; i < count; i++) {"
                               "    const row = host.views.create(\"View\");"
                               "    host.views.insertChild(scroll, row, i);"
                               "    host.views.setFrame(row, 0, i * " + std::to_string(kRowHeight) + ", 320, " + std::to_string(kRowHeight) + ");"
                               "  }"
                               "  return scroll;"
                               "}";
    for (auto _ : state) {
        int scrollTag = 0;
        bench.runOnJSThread([&](JavaScriptRuntime& runtime) {
            // The parentheses make the arrow function evaluate as an expression. The script is
            // evaluated again on every iteration, so its compile time is part of the measurement.
            auto function = runtime.evaluateScript("(" + source + ")", "bench");
            // A failed evaluation is carried through as the result, which leaves scrollTag at 0.
            auto result = function.ok() ? runtime.call(function.value, { runtime.number(count) }) : function;
            if (result.ok())
                scrollTag = static_cast<int>(*runtime.readNumber(result.value, "the scroll view"));
        });
        // Draining the main queue applies the batched view operations and the layout inside the
        // timed region.
        dispatch::drainMainQueue();

        state.PauseTiming();
        auto scroll = std::dynamic_pointer_cast<ScrollComponentView>(bench.bridge()->uiManager()->viewForReactTag(scrollTag));
        // A missing view, such as tag 0 after a script error, or a wrong content height ends the
        // run with an error instead of reporting a time.
        if (!scroll || scroll->scrollView()->contentSize().height != count * kRowHeight) {
            state.SkipWithError("the rows were not laid out");
            break;
        }
        // Releases the local reference before the drop, so the benchmark itself does not keep the
        // view alive.
        scroll.reset();
        bench.evaluate("host.views.drop(" + std::to_string(scrollTag) + ")");
        // Draining here finishes the drop, so the next iteration starts with an empty root.
        dispatch::drainMainQueue();
        state.ResumeTiming();
    }
}
// Wall-clock time is used because the work spans the JavaScript thread and the main queue, not
// only the calling thread.
BENCHMARK(BM_InsertChildren)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
