/*
 * Tests which queue each native-module method runs on. Modules get a serial queue of their own
 * named after their class unless methodQueue says otherwise, and view managers use the UI
 * manager's queue. Calls to one module keep JavaScript's order, and calls still queued when the
 * bridge is invalidated are dropped. Callbacks and promise resolvers can be settled from any
 * thread but take effect once. A view-manager method given a tag with no view does nothing. Probes
 * record under a mutex because their methods run on threads other than the test's.
 */
#include "framework/ModuleRegistry.h"
#include "framework/UIManager.h"
#include "framework/ViewManager.h"
#include "framework/tests/BridgeTestSupport.h"
#include "platform/foundation/Dispatch.h"
#include "platform/uikit/UIView.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

namespace {

struct QueueRecord {
    std::string label;
    bool onMainThread = false;
};

// Remembers the queue each call ran on.
template <class Base>
class QueueProbe : public Base {
public:
    // Exports where: to JavaScript; every probe subclass inherits this registration.
    QueueProbe()
    {
        this->exportMethod("where:", &QueueProbe::where);
    }

    void where(int call)
    {
        std::lock_guard lock(mutex);
        // Records an empty label when the method runs outside any dispatch queue.
        records.push_back({ DispatchQueue::current() ? DispatchQueue::current()->label() : "", isMainThread() });
        calls.push_back(call);
    }

    std::mutex mutex;
    std::vector<QueueRecord> records;
    std::vector<int> calls;
};

class OwnQueueProbe : public QueueProbe<NativeModule> { };
class SecondOwnQueueProbe : public QueueProbe<NativeModule> { };

class MainQueueProbe : public QueueProbe<NativeModule> {
public:
    // Overrides the default own queue, so calls arrive on the main thread.
    std::shared_ptr<DispatchQueue> methodQueue() override { return DispatchQueue::main(); }
};

// Overrides nothing, so its calls land on the UI manager's queue like any view manager's.
class QueueProbeViewManager : public QueueProbe<ViewManager> { };

// A view-manager method addressing a view by tag, the way view types do it:
// from the manager's queue over to the main queue and the UI manager.
class PokedViewManager : public ViewManager {
public:
    PokedViewManager()
    {
        exportMethod("poke:", &PokedViewManager::poke);
    }

    // Runs on the UI manager's queue and records that, then moves to the main queue to find the
    // view. The weak pointer lets a block that runs after the manager is gone return, and a tag
    // with no view is ignored. The view's own tag is bumped only so the test can see the call
    // happened.
    void poke(int reactTag)
    {
        ranOnUIManagerQueue = bridge()->uiManagerQueue()->isCurrent();
        std::weak_ptr<PokedViewManager> weakThis = std::static_pointer_cast<PokedViewManager>(shared_from_this());
        DispatchQueue::main()->async([weakThis, reactTag] {
            auto self = weakThis.lock();
            if (!self)
                return;
            auto view = self->viewForReactTag(reactTag);
            if (!view)
                return;
            view->setTag(view->tag() + 1);
        });
    }

    std::atomic<bool> ranOnUIManagerQueue { false };
};

// Keeps what JavaScript hands it, for the test to settle from other threads.
class Settler : public NativeModule {
public:
    Settler()
    {
        exportMethod("keep:resolver:rejecter:", &Settler::keep);
    }

    // JavaScript passes only the callback; the resolver settles the promise that the call returns
    // to JavaScript.
    void keep(ResponseCallback callback, PromiseResolver resolver)
    {
        std::lock_guard lock(mutex);
        keptCallback = std::move(callback);
        keptResolver = std::move(resolver);
    }

    std::mutex mutex;
    ResponseCallback keptCallback;
    PromiseResolver keptResolver;
};

} // namespace

VORN_EXPORT_MODULE(OwnQueueProbe);
VORN_EXPORT_MODULE(SecondOwnQueueProbe);
VORN_EXPORT_MODULE(MainQueueProbe);
VORN_EXPORT_VIEW_MANAGER(QueueProbeViewManager);
VORN_EXPORT_MODULE(Settler);
VORN_EXPORT_VIEW_MANAGER(PokedViewManager);

namespace {

using NativeModuleConcurrencyTest = BridgeFixture;

// Fifty calls to each of four modules, interleaved in one script, to check queue, thread and order
// per module.
TEST_F(NativeModuleConcurrencyTest, AsynchronousMethodsRunOnTheModulesQueue)
{
    run(R"(
        for (let i = 0; i < 50; ++i) {
            host.modules.OwnQueueProbe.where(i);
            host.modules.SecondOwnQueueProbe.where(i);
            host.modules.MainQueueProbe.where(i);
            host.modules.QueueProbeViewManager.where(i);
        }
    )");
    struct Case {
        const char* module;
        const char* label;
        bool onMainThread;
    };
    const Case cases[] = {
        { "OwnQueueProbe", "com.vorn.module.OwnQueueProbe", false },
        { "SecondOwnQueueProbe", "com.vorn.module.SecondOwnQueueProbe", false },
        { "MainQueueProbe", "com.apple.main-thread", true },
        { "QueueProbeViewManager", Bridge::kUIManagerQueueLabel, false },
    };
    std::vector<int> inOrder;
    for (int i = 0; i < 50; ++i)
        inOrder.push_back(i);
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.module);
        // The view manager is a QueueProbe<ViewManager>, so this first cast is null for it and the
        // second cast covers that case.
        auto probe = std::dynamic_pointer_cast<QueueProbe<NativeModule>>(bridge->moduleForName(testCase.module));
        auto managerProbe = std::dynamic_pointer_cast<QueueProbe<ViewManager>>(bridge->moduleForName(testCase.module));
        auto& records = probe ? probe->records : managerProbe->records;
        auto& calls = probe ? probe->calls : managerProbe->calls;
        ASSERT_EQ(records.size(), 50u);
        for (const auto& record : records) {
            EXPECT_EQ(record.onMainThread, testCase.onMainThread);
            EXPECT_EQ(record.label, testCase.label);
        }
        EXPECT_EQ(calls, inOrder) << "a module's calls run in the order JavaScript made them";
    }
}

// The call is made on the JavaScript thread and then waits on the main queue. sync() waits for the
// JavaScript thread only, leaving that call queued when invalidate runs, so draining afterwards
// must not run it.
TEST_F(NativeModuleConcurrencyTest, CallsStillQueuedWhenTheBridgeGoesAreDropped)
{
    auto probe = module<MainQueueProbe>("MainQueueProbe");
    bridge->javaScriptQueue()->async([bridge = bridge] { bridge->evaluate("host.modules.MainQueueProbe.where(1)"); });
    // Waits for the JavaScript thread without draining the main queue, where the call waits.
    bridge->javaScriptQueue()->sync([] { });
    bridge->invalidate();
    env.runUntilIdle();
    EXPECT_TRUE(probe->calls.empty());
}

TEST_F(NativeModuleConcurrencyTest, CallbacksAndResolversSettleOnceFromAnyThread)
{
    run(R"(
        host.modules.Settler.keep((...values) => log("callback", ...values)).then(
            (value) => log("resolved", value), (error) => log("rejected", error.code));
    )");
    auto settler = module<Settler>("Settler");
    ResponseCallback callback;
    PromiseResolver resolver;
    {
        std::lock_guard lock(settler->mutex);
        callback = settler->keptCallback;
        resolver = settler->keptResolver;
    }
    ASSERT_TRUE(callback && resolver);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        // Eight threads race. Each calls the callback, odd ones resolve and even ones reject, yet
        // only one callback and one settlement reach JavaScript.
        threads.emplace_back([callback, resolver, i] {
            callback({ i });
            if (i % 2)
                resolver.resolve(i);
            else
                resolver.reject("E" + std::to_string(i), "from a thread");
        });
    }
    for (auto& thread : threads)
        thread.join();
    // The settled values are handed to JavaScript asynchronously, so draining lets its log calls
    // run before the log is read.
    env.runUntilIdle();
    const auto entries = logged().asArray();
    ASSERT_EQ(entries.size(), 2u) << logged().toJSON();
    // The threads race, so either may arrive first: one callback and one settlement.
    std::multiset<std::string> kinds { entries[0].asArray()[0].asString(), entries[1].asArray()[0].asString() };
    EXPECT_EQ(kinds.count("callback"), 1u) << logged().toJSON();
    EXPECT_EQ(kinds.count("resolved") + kinds.count("rejected"), 1u) << logged().toJSON();
    EXPECT_TRUE(callback.wasCalled());
    EXPECT_TRUE(resolver.isSettled());
}

// Only the first poke names a live view; poked + 1000 and -1 have none, so they change nothing,
// and the existing view's tag ends at 1.
TEST_F(NativeModuleConcurrencyTest, AViewManagerMethodForATagWithoutAViewDoesNothing)
{
    const int tag = static_cast<int>(run(R"(
        const poked = host.views.create("PokedView");
        host.modules.PokedViewManager.poke(poked);
        host.modules.PokedViewManager.poke(poked + 1000);
        host.modules.PokedViewManager.poke(-1);
        poked;
    )").asNumber());
    auto manager = module<PokedViewManager>("PokedViewManager");
    EXPECT_TRUE(manager->ranOnUIManagerQueue);
    auto view = bridge->uiManager()->viewForReactTag(tag);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->tag(), 1);

    // Once the view is dropped its tag finds nothing, so the view the test still holds keeps tag
    // 1.
    run("host.views.drop(poked); host.modules.PokedViewManager.poke(poked)");
    EXPECT_EQ(view->tag(), 1);
}

} // namespace
