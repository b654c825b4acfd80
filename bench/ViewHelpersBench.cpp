/*
 * Times text measurement and native calls made from JavaScript, each beside a baseline. The
 * baselines are a bare Pango layout of the same text and an empty host function. The JavaScript
 * benchmarks share callFromJavaScript: it evaluates a source string into a function on the
 * runtime's thread, then calls that function once per timed iteration.
 */
#include "bench/BenchBridge.h"
#include "framework/FontResolver.h"
#include "framework/JavaScriptRuntime.h"
#include "platform/graphics/UIFont.h"

#include <benchmark/benchmark.h>
#include <pango/pango.h>

#include <string>

namespace {

constexpr double kMaxWidth = 300;
constexpr double kFontSize = 16;

// `length` characters of ordinary prose: one line at 40, a paragraph at 400.
std::string prose(std::size_t length)
{
    // The sentence is 40 characters long, so a length of 40 is exactly one copy and 400 is ten.
    // Other lengths end mid-sentence after the resize, and 0 gives an empty string.
    static const std::string kSentence = "The quick brown fox jumps over the lazy ";
    std::string text;
    while (text.size() < length)
        text += kSentence;
    text.resize(length);
    return text;
}

// Calls the JavaScript function `source` once per iteration, from JavaScript's side.
void callFromJavaScript(benchmark::State& state, const std::string& source)
{
    // Evaluation and the whole timing loop run inside the JS-thread callback, so each timed
    // iteration is one call made by the runtime.
    BenchBridge::shared().runOnJSThread([&](JavaScriptRuntime& runtime) {
        // The parentheses make the source an expression, so an arrow function or an immediately
        // called function evaluates to a value.
        auto function = runtime.evaluateScript("(" + source + ")", "bench");
        if (!function.ok() || !function.value.isFunction()) {
            // Returning before the loop marks the run as skipped without timing anything.
            state.SkipWithError("the benchmark's function did not evaluate");
            return;
        }
        for (auto _ : state) {
            auto result = runtime.call(function.value);
            if (!result.ok()) {
                state.SkipWithError(result.exception->message.c_str());
                break;
            }
        }
    });
}

void BM_MeasureTextJS(benchmark::State& state)
{
    // toJSON gives a quoted, escaped string literal that can be spliced into the source.
    const auto text = Value(prose(static_cast<std::size_t>(state.range(0)))).toJSON();
    callFromJavaScript(state, "() => __viewHelpers.measureText({ text: " + text + ", fontSize: " + Value(kFontSize).toJSON() + ", maxWidth: " + Value(kMaxWidth).toJSON() + " })");
}
BENCHMARK(BM_MeasureTextJS)->Arg(40)->Arg(400)->UseRealTime();

// A text of that many short lines: the time should grow with the text, not its square.
void BM_MeasureTextLines(benchmark::State& state)
{
    const std::string lines = std::to_string(state.range(0));
    // The outer function runs once, at evaluation, and builds the text; only the returned closure
    // is timed. An argument of 1000 gives 1,000 lines.
    callFromJavaScript(state, "(() => { const text = \"A short line\\n\".repeat(" + lines + "); return () => __viewHelpers.measureText({ text, fontSize: 16, maxWidth: 300 }); })()");
}
BENCHMARK(BM_MeasureTextLines)->Arg(1000)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same layout with Pango alone: the font, the width, the text, its size and lines.
void BM_PangoLayoutBaseline(benchmark::State& state)
{
    const auto text = prose(static_cast<std::size_t>(state.range(0)));
    const auto font = FontResolver::font(std::nullopt, kFontSize, std::nullopt);
    for (auto _ : state) {
        UIFont::withPangoContext([&](PangoContext* context) {
            PangoLayout* layout = pango_layout_new(context);
            pango_layout_set_font_description(layout, font->pangoFontDescription());
            pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
            // The width is in Pango units, 300 × PANGO_SCALE.
            pango_layout_set_width(layout, static_cast<int>(kMaxWidth * PANGO_SCALE));
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
            int width = 0;
            int height = 0;
            // Reading the size makes Pango lay the text out, which is the work being measured.
            pango_layout_get_size(layout, &width, &height);
            benchmark::DoNotOptimize(width);
            benchmark::DoNotOptimize(height);
            benchmark::DoNotOptimize(pango_layout_get_line_count(layout));
            g_object_unref(layout);
        });
    }
}
BENCHMARK(BM_PangoLayoutBaseline)->Arg(40)->Arg(400)->UseRealTime();

void BM_HapticJS(benchmark::State& state)
{
    callFromJavaScript(state, "() => simpleJsi.haptic()");
}
BENCHMARK(BM_HapticJS)->UseRealTime();

void BM_EmptyHostFunctionBaseline(benchmark::State& state)
{
    BenchBridge::shared().runOnJSThread([](JavaScriptRuntime& runtime) {
        // The host function ignores its arguments and returns an empty JSValue, so a call does no
        // work of its own.
        runtime.setGlobalProperty("emptyHostFunction",
            runtime.createFunction("emptyHostFunction", 0, [](JavaScriptRuntime&, const JSValue&, std::span<const JSValue>) { return JSValue(); }));
    });
    callFromJavaScript(state, "() => emptyHostFunction()");
}
BENCHMARK(BM_EmptyHostFunctionBaseline)->UseRealTime();

} // namespace
