#include "glimmerwell/Glimmerwell/Glimmer.h"
#include "glimmerwell/Glimmerwell/QueueManager.h"
#include "glimmerwell/Glimmerwell/ScrollTracker.h"
#include "glimmerwell/Glimmerwell/ViewTracker.h"
#include "platform/foundation/TestEnvironment.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Four levels below one scroll view: 10 sections of 2000 points, each of 10
// groups, each of 10 rows, each of up to 9 cells, N views in all (8890 cells
// for N = 10,000). Most of the content lies below the screen; the rows at the
// screen's edge change percentage as it scrolls. Parents come before their
// children; `visit(parent index or -1, frame in the parent)`.
template <class Visit>
void buildTree(long total, Visit visit)
{
    constexpr int kSections = 10;
    constexpr int kFanOut = 10;
    constexpr int kCellsPerRow = 9;
    long made = 0;
    const auto level = [&](long first, long last, double height) {
        for (long parent = first; parent < last; ++parent)
            for (int i = 0; i < kFanOut && made < total; ++i, ++made)
                visit(parent, CGRectMake(0, i * height, 390, height));
    };
    for (int i = 0; i < kSections && made < total; ++i, ++made)
        visit(-1, CGRectMake(0, i * 2000.0, 390, 2000));
    const long sections = made;
    level(0, sections, 200);
    const long groups = made;
    level(sections, groups, 20);
    const long rows = made;
    for (long i = 0; made < total && groups + i / kCellsPerRow < rows; ++i, ++made)
        visit(groups + i / kCellsPerRow, CGRectMake((i % kCellsPerRow) * 43.0, 0, 40, 20));
}

// A key window showing a tracked and measured screen, tracking switched on.
class TrackedScreen {
public:
    TrackedScreen()
    {
        Glimmer::ignite();
        window = UIWindow::create(CGRectMake(0, 0, 390, 844));
        screen = UIViewController::create();
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        env.runUntilIdle();
        trackView(screen->view(), nullptr, {});
        viewTracker(*screen->view())->showTree();
        env.runUntilIdle();
    }

    TestEnvironment env;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIViewController> screen;
};

// The screen with a tracked scroll view over the tree, every view tracked.
class TrackedTree : public TrackedScreen {
public:
    explicit TrackedTree(long total)
    {
        scrollView = UIScrollView::create(CGRectMake(0, 0, 390, 844));
        screen->view()->addSubview(scrollView);
        trackView(scrollView, nullptr, {});
        buildTree(total, [this](long parent, CGRect frame) {
            auto view = UIView::create(frame);
            (parent < 0 ? std::static_pointer_cast<UIView>(scrollView) : views[static_cast<size_t>(parent)])->addSubview(view);
            trackView(view, nullptr, {});
            views.push_back(view);
        });
        env.runUntilIdle();
        tracker = std::static_pointer_cast<ScrollTracker>(viewTracker(*scrollView));
    }

    std::shared_ptr<UIScrollView> scrollView;
    std::vector<std::shared_ptr<UIView>> views;
    std::shared_ptr<ScrollTracker> tracker;
};

// One delta of 3 points, alternately down and up, through every tracker, on
// the viewability queue; the call returns once all are measured.
void BM_ScrollPropagation(benchmark::State& state)
{
    TrackedTree tree(state.range(0));
    double y = 0;
    for (auto _ : state) {
        y = y == 0 ? 3 : 0;
        QueueManager::queue()->sync([&] { tree.tracker->contentOffsetChanged(CGPointMake(0, y)); });
    }
    state.counters["trackers"] = static_cast<double>(tree.views.size());
}
BENCHMARK(BM_ScrollPropagation)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same moving, clipping and percentages on plain rectangles, parents first.
void BM_ScrollPropagationBaseline(benchmark::State& state)
{
    struct Node {
        long parent;
        CGRect frame;
        CGRect visible;
        float percentage;
    };
    std::vector<Node> nodes;
    const CGRect screen = CGRectMake(0, 0, 390, 844);
    buildTree(state.range(0), [&](long parent, CGRect frame) {
        const CGRect origin = parent < 0 ? screen : nodes[static_cast<size_t>(parent)].frame;
        nodes.push_back({ parent, CGRectOffset(frame, origin.origin.x, origin.origin.y), CGRectZero, -1 });
    });
    double dy = 3;
    for (auto _ : state) {
        dy = -dy;
        for (auto& node : nodes) {
            node.frame.origin.y += dy;
            const CGRect frame = CGRectStandardize(node.frame);
            const double area = frame.size.width * frame.size.height;
            if (!(area > 0)) {
                node.percentage = 0;
                continue;
            }
            const CGRect clip = node.parent < 0 ? screen : nodes[static_cast<size_t>(node.parent)].visible;
            node.visible = CGRectIntersection(clip, node.frame);
            const CGRect visible = CGRectStandardize(node.visible);
            const double shown = CGRectIsNull(node.visible) ? 0 : visible.size.width * visible.size.height;
            node.percentage = static_cast<float>(shown / area) * 100.0f;
        }
        benchmark::DoNotOptimize(nodes.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ScrollPropagationBaseline)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A chain of N views, each the only child of the one above and tracked as
// it is made, put on the tracked screen, measured, taken off and dropped:
// the tracker's work per view must not grow with the depth.
void BM_TrackDeepChain(benchmark::State& state)
{
    TrackedScreen tracked;
    for (auto _ : state) {
        auto top = UIView::create(CGRectMake(0, 1, 390, 844));
        trackView(top, nullptr, {});
        auto bottom = top;
        for (long level = 1; level < state.range(0); ++level) {
            auto view = UIView::create(CGRectMake(0, 1, 390, 844));
            bottom->addSubview(view);
            trackView(view, nullptr, {});
            bottom = view;
        }
        tracked.screen->view()->addSubview(top);
        tracked.env.runUntilIdle();
        top->removeFromSuperview();
        top.reset();
        bottom.reset();
        tracked.env.runUntilIdle();
    }
}
BENCHMARK(BM_TrackDeepChain)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// A list of N tracked rows under one tracked view, put on the tracked
// screen, measured, then its rows taken off one by one and dropped: the
// work per row must not grow with the number of its siblings.
void BM_TrackWideList(benchmark::State& state)
{
    TrackedScreen tracked;
    for (auto _ : state) {
        auto list = UIView::create(CGRectMake(0, 0, 390, 844));
        trackView(list, nullptr, {});
        std::vector<std::shared_ptr<UIView>> rows;
        for (long row = 0; row < state.range(0); ++row) {
            auto view = UIView::create(CGRectMake(0, row * 20.0, 390, 20));
            list->addSubview(view);
            trackView(view, nullptr, {});
            rows.push_back(view);
        }
        tracked.screen->view()->addSubview(list);
        tracked.env.runUntilIdle();
        for (auto& row : rows) {
            row->removeFromSuperview();
            row.reset();
        }
        tracked.env.runUntilIdle();
        list->removeFromSuperview();
        list.reset();
        tracked.env.runUntilIdle();
    }
}
BENCHMARK(BM_TrackWideList)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
