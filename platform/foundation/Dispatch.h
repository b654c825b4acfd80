#pragma once

#include "platform/foundation/Time.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

using DispatchBlock = std::function<void()>;

class Clock;
struct DispatchRuntime;

// A block that can be cancelled before it runs. Cancelling a running block
// does not stop it; it only makes later runs of the same item skip.
class DispatchWorkItem {
public:
    static std::shared_ptr<DispatchWorkItem> create(DispatchBlock block);
    explicit DispatchWorkItem(DispatchBlock block);

    void perform();
    void cancel() { m_cancelled.store(true); }
    bool isCancelled() const { return m_cancelled.load(); }

private:
    DispatchBlock m_block;
    std::atomic<bool> m_cancelled { false };
};

class DispatchExecutor;

enum class SyncOutcome {
    Ran,
    // The target queue dropped the block unrun (it was torn down).
    Dropped,
};

// Dispatch queues, all belonging to the environment they were made in.
// - The main queue is serial and bound to the main thread: the main run loop
//   runs its blocks there (in tests: the test environment, on the test's thread).
// - A serial queue runs its blocks one at a time, first in first out, on a
//   thread of its own; pending blocks keep the queue alive.
// - The global queue is a shared concurrent pool for asynchronous tasks;
//   other concurrent queues run up to their own width of blocks at once.
// Delayed blocks run at their deadline on the environment's clock; blocks with
// equal deadlines run in the order they were posted; a deadline past the
// clock's range never comes.
// sync() onto a serial queue runs the block on the caller's thread once the
// queue is free, with the queue counted as the current one meanwhile; a sync
// onto the main queue runs the block on the main thread.
class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
public:
    enum class Kind { Main, Serial, Concurrent };

    // The current environment's main and global queues.
    static std::shared_ptr<DispatchQueue> main();
    static std::shared_ptr<DispatchQueue> global();
    static std::shared_ptr<DispatchQueue> createSerial(std::string label);
    static std::shared_ptr<DispatchQueue> createConcurrent(std::string label, int width);
    ~DispatchQueue();

    const std::string& label() const { return m_label; }
    Kind kind() const { return m_kind; }

    void async(DispatchBlock block);
    void async(const std::shared_ptr<DispatchWorkItem>& item);
    // Waits for the block to have run, or to have been dropped unrun.
    SyncOutcome sync(const DispatchBlock& block);
    void after(Duration delay, DispatchBlock block);
    // `seconds` as the platform takes an interval: saturating, never NaN.
    void after(double seconds, DispatchBlock block);
    void after(double seconds, const std::shared_ptr<DispatchWorkItem>& item);
    void at(TimePoint deadline, DispatchBlock block);

    // Queue-specific values: set on a queue, read from code running on it.
    void setSpecific(const void* key, std::shared_ptr<void> value);
    std::shared_ptr<void> specific(const void* key) const;
    // The value for `key` of the queue the calling code runs on, or null.
    static std::shared_ptr<void> currentSpecific(const void* key);

    // The queue whose block the calling thread is running (the main queue for
    // the main thread outside any block), or null on a foreign thread.
    static DispatchQueue* current();
    bool isCurrent() const;

    // Not for general use: the executor calls this to run one block as this queue.
    void runBlock(const DispatchBlock& block);

    // A width of 0 is the kind's own: one for a serial queue, the shared
    // pool's for a concurrent one.
    DispatchQueue(Kind kind, std::string label, std::shared_ptr<DispatchRuntime> runtime, int width = 0);

private:
    void enqueue(DispatchBlock block);

    Kind m_kind;
    std::string m_label;
    std::shared_ptr<DispatchRuntime> m_runtime;
    std::shared_ptr<DispatchExecutor> m_executor;
    struct Specifics;
    std::unique_ptr<Specifics> m_specifics;
};

// The main thread: the thread that made the current environment.
bool isMainThread();
// Thread-bound platform classes call this at the top of each public method.
void assertMainThread(const char* where);

// The one cross-thread wait. One side waits; the other, usually a block
// posted to another queue, fires the signal through a handle it owns. Should
// the block be dropped unrun (its queue torn down), the handle dies unfired
// and the wait ends with Dropped, so nobody is left waiting.
class DispatchSignal : public std::enable_shared_from_this<DispatchSignal> {
public:
    enum class WhileWaiting {
        Block,
        // On the main thread, keep running the main queue: the other side may
        // itself wait for the main queue.
        RunMainQueue,
    };

    class Handle {
    public:
        explicit Handle(std::shared_ptr<DispatchSignal> signal);
        ~Handle();
        Handle(const Handle&) = delete;
        Handle& operator=(const Handle&) = delete;
        void fire();

    private:
        std::shared_ptr<DispatchSignal> m_signal;
    };

    static std::shared_ptr<DispatchSignal> create();
    // Owned by the side that fires; copies of the shared_ptr share one handle.
    std::shared_ptr<Handle> handle();
    SyncOutcome wait(WhileWaiting whileWaiting = WhileWaiting::Block);

    explicit DispatchSignal(std::shared_ptr<DispatchRuntime> runtime);

private:
    void settle(SyncOutcome outcome);

    std::shared_ptr<DispatchRuntime> m_runtime;
    std::mutex m_mutex;
    std::condition_variable m_settled;
    bool m_done = false;
    SyncOutcome m_outcome = SyncOutcome::Dropped;
};

// Used by the main run loop, the waits and the test environment. The turns
// and waits of the main queue run on the main thread only.
namespace dispatch {

// One turn of the main queue: runs the blocks queued when the turn began
// (blocks they post wait for the next turn), then the main queue's delayed
// blocks due by the clock. Returns how many ran.
size_t runMainQueueTurn();
// Runs turns until the main queue has nothing queued.
size_t drainMainQueue();
// Blocks until a block waits on the main queue, wakeMainQueue() is called, or
// (real clock) the main queue's next deadline has come.
void waitForMainQueue();
void wakeMainQueue();

// Test support: waits until every queue other than the main queue is idle or
// a block waits on the main queue. Returns true when everything is quiet.
bool waitUntilQuietOrMainWork();
// Virtual clock: the earliest pending deadline, if any.
bool nextDeadline(TimePoint& deadline);
// Virtual clock: moves every delayed block due by `deadline` onto its queue.
void releaseDue(TimePoint deadline);
// Drops every pending delayed block and main-queue block (at teardown).
void dropPending();

// For the environment: its dispatch state, and the end of its threads.
std::shared_ptr<DispatchRuntime> makeRuntime(std::shared_ptr<Clock> clock);
void shutDown(DispatchRuntime& runtime);

} // namespace dispatch
