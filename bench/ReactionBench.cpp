#include "Vorn/ReactionEmitterScene.h"
#include "Vorn/ReactionEmitterView.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/SystemRandomNumberGenerator.h"
#include "platform/foundation/TestEnvironment.h"
#include "platform/graphics/CGContext.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIWindow.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>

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
    }
    state.counters["reactions"] = static_cast<double>(scene->children().size() - 2);
}
BENCHMARK(BM_ReactionStep)->Arg(500);

// Kilobytes of the process's resident set now ("VmRSS") or at its peak
// since the last reset ("VmHWM").
double residentKilobytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0)
            return std::stod(line.substr(field.size() + 1));
    }
    return 0;
}

// Starts a new peak from the current resident set.
void resetResidentPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

enum class Thrown { SameText, DistinctTexts, Images, TextsAndImages };

// 5,000 reactions thrown at one point in one turn of the main thread into
// an emitter on screen, then two seconds of display frames. Reported: the
// turn, the longest frame after it (a frame's budget is 16.7 ms), and the
// peak resident memory above that of the idle emitter, in MB.
void BM_ReactionThrow(benchmark::State& state)
{
    constexpr int kThrown = 5000;
    constexpr int kFrames = 120;
    const auto thrown = static_cast<Thrown>(state.range(0));
    RealClock stopwatch;
    double turn = 0, worstFrame = 0, peak = 0;
    for (auto _ : state) {
        TestEnvironment env;
        SystemRandomNumberGenerator::shared().seed(1);
        auto window = UIWindow::create(CGRectMake(0, 0, kWidth, kHeight));
        window->makeKeyAndVisible();
        auto view = ReactionEmitterView::create();
        window->addSubview(view);
        view->setFrame(CGRectMake(0, 0, kWidth, kHeight));
        const auto image = flake();
        env.advance(kFrame);
        auto scene = std::dynamic_pointer_cast<ReactionEmitterScene>(view->scene());
        const double idle = residentKilobytes("VmRSS");
        resetResidentPeak();

        const TimePoint start = stopwatch.now();
        for (int i = 0; i < kThrown; ++i) {
            if (thrown == Thrown::Images || (thrown == Thrown::TextsAndImages && i % 2 == 1))
                scene->emitImage(image, 195, 400, 30, 0);
            else
                scene->emitText(thrown == Thrown::SameText ? "\u2764\ufe0f +1" : std::to_string(i), 20, UIColor::colorWithRed(1, 0, 0, 1), 195, 400, 0);
        }
        turn = toSeconds(stopwatch.now() - start);
        state.counters["in_flight"] = static_cast<double>(scene->reactionCount());
        worstFrame = 0;
        for (int frame = 0; frame < kFrames; ++frame) {
            const TimePoint frameStart = stopwatch.now();
            env.advance(kFrame);
            worstFrame = std::max(worstFrame, toSeconds(stopwatch.now() - frameStart));
        }
        peak = (residentKilobytes("VmHWM") - idle) / 1024;
    }
    state.counters["turn_ms"] = turn * 1000;
    state.counters["worst_frame_ms"] = worstFrame * 1000;
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_ReactionThrow)->Arg(static_cast<int>(Thrown::SameText))->Arg(static_cast<int>(Thrown::DistinctTexts))->Arg(static_cast<int>(Thrown::Images))->Arg(static_cast<int>(Thrown::TextsAndImages))->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
