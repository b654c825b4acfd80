/*
 * Test helpers for viewability tracking. onQueue runs a callable synchronously on the queue from
 * QueueManager::queue() and returns its result, so tests read tracker state there.
 * RecordingListener and RecordingCondition turn listener and condition callbacks into strings, so
 * tests can compare whole logs. The TrackingTest fixture ignites tracking, shows a key window with
 * a tracked root view, and clears the listener's log before each test body. The fixture's track
 * and addTracked run the environment until idle, so notices are delivered before the next
 * assertion.
 */
#pragma once

#include "glimmerwell/Glimmerwell/Glimmer.h"
#include "glimmerwell/Glimmerwell/QueueManager.h"
#include "glimmerwell/Glimmerwell/ViewCondition.h"
#include "glimmerwell/Glimmerwell/ViewTracker.h"
#include "glimmerwell/Glimmerwell/ViewabilityListener.h"
#include "platform/foundation/TestEnvironment.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace glimmertest {

using Log = std::vector<std::string>;

// Runs `work` on the viewability queue and waits for it.
template <class Work>
auto onQueue(Work work)
{
    using Result = decltype(work());
    // A void result goes straight to sync. Otherwise the result must be default-constructible: it
    // is declared first and assigned inside a lambda that captures it by reference, which works
    // only because sync waits for the lambda.
    if constexpr (std::is_void_v<Result>) {
        QueueManager::queue()->sync(work);
    } else {
        Result result {};
        QueueManager::queue()->sync([&] { result = work(); });
        return result;
    }
}

inline float percentageOf(const std::shared_ptr<UIView>& view)
{
    // The tracker is looked up on the calling thread, and its lastPercentage is read on the queue.
    auto tracker = viewTracker(*view);
    return onQueue([&] { return tracker->lastPercentage(); });
}

// Logs "start <name>" and "end <name> <max>" for the views it was told the names of.
class RecordingListener : public ViewabilityListener {
public:
    // Names are keyed by the view's raw pointer. The callbacks below use operator[], so a view
    // that was never named gets a default-constructed entry instead of a failed lookup.
    void name(const std::shared_ptr<UIView>& view, std::string name) { m_names[view.get()] = std::move(name); }

    void viewabilityDidStart(const std::shared_ptr<UIView>& view) override { log.push_back("start " + m_names[view.get()]); }
    void viewabilityDidEnd(const std::shared_ptr<UIView>& view, float maxPercentage) override
    {
        // The default ostream formatting prints 50.0f as "50" and -1 as "-1", which matches the
        // strings the tests expect.
        std::ostringstream out;
        out << "end " << m_names[view.get()] << ' ' << maxPercentage;
        log.push_back(out.str());
    }

    Log log;

private:
    std::map<const UIView*, std::string> m_names;
};

// Records what the tracker feeds it: "idle 50", "scrolling(0,-10) 50", "reset".
class RecordingCondition : public ViewCondition {
public:
    // The tracker may call this on the queue while the test thread calls take, so every access to
    // the log goes through the mutex.
    void evaluate(const ScrollState& state, float viewPercentage) override
    {
        std::ostringstream out;
        if (state.isScrolling())
            out << "scrolling(" << state.delta().x << ',' << state.delta().y << ") " << viewPercentage;
        else
            out << "idle " << viewPercentage;
        record(out.str());
    }
    void reset() override { record("reset"); }

    Log take()
    {
        std::lock_guard lock(m_mutex);
        // exchange returns the entries and leaves the log empty, so each take sees only what was
        // recorded since the previous one.
        return std::exchange(m_log, {});
    }

private:
    void record(std::string entry)
    {
        std::lock_guard lock(m_mutex);
        m_log.push_back(std::move(entry));
    }

    std::mutex m_mutex;
    Log m_log;
};

// Tracking switched on, and a key window showing a 390 x 844 root screen
// whose view is tracked and measured.
class TrackingTest : public ::testing::Test {
protected:
    // Tracking is ignited before the window exists. The first runUntilIdle lets the window appear
    // before the root view is tracked, and showTree marks the root as shown. The log is cleared
    // last, so the root's start notice never reaches a test's expectations.
    void SetUp() override
    {
        Glimmer::ignite();
        window = UIWindow::create(CGRectMake(0, 0, 390, 844));
        root = UIViewController::create();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        env.runUntilIdle();
        track(root->view(), "root");
        viewTracker(*root->view())->showTree();
        env.runUntilIdle();
        listener->log.clear();
    }

    // Tracks `view` with the recording listener and, optionally, conditions.
    void track(const std::shared_ptr<UIView>& view, const std::string& name, std::vector<std::shared_ptr<ViewCondition>> conditions = {})
    {
        listener->name(view, name);
        // trackView returns without waiting, and runUntilIdle delivers the first measurement and
        // any notices it causes.
        trackView(view, listener, std::move(conditions));
        env.runUntilIdle();
    }

    std::shared_ptr<UIView> addTracked(const std::shared_ptr<UIView>& superview, CGRect frame, const std::string& name,
        std::vector<std::shared_ptr<ViewCondition>> conditions = {})
    {
        // The view joins its superview before it is tracked, so its tracker is made with its
        // ancestors already in place.
        auto view = UIView::create(frame);
        superview->addSubview(view);
        track(view, name, std::move(conditions));
        return view;
    }

    TestEnvironment env;
    // A single listener serves every view the fixture tracks, and the names given through track
    // tell the entries apart.
    std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIViewController> root;
};

} // namespace glimmertest
