#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

using DispatchBlock = std::function<void()>;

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

// Dispatch queues.
// - The main queue is serial and is drained by the main run loop on the main
//   thread (in tests: by the test environment on the test's thread).
// - A serial queue runs its blocks one at a time, first in first out, on a
//   thread of its own; pending blocks keep the queue alive.
// - The global queue is a shared concurrent pool for asynchronous tasks.
// Delayed blocks run at their deadline on the injected clock; blocks with
// equal deadlines run in the order they were posted.
// sync() runs the block on the caller's thread once the target queue is free,
// with the target counted as the current queue for the block's duration; the
// main queue is bound to the main thread, so a sync onto it runs there.
class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
public:
    enum class Kind { Main, Serial, Concurrent };

    static std::shared_ptr<DispatchQueue> main();
    static std::shared_ptr<DispatchQueue> global();
    static std::shared_ptr<DispatchQueue> createSerial(std::string label);
    ~DispatchQueue();

    const std::string& label() const { return m_label; }
    Kind kind() const { return m_kind; }

    void async(DispatchBlock block);
    void async(const std::shared_ptr<DispatchWorkItem>& item);
    void sync(const DispatchBlock& block);
    // Runs the block once `delay` seconds of clock time have passed.
    void after(double delay, DispatchBlock block);
    void after(double delay, const std::shared_ptr<DispatchWorkItem>& item);
    // Runs the block at an absolute deadline on the clock.
    void at(double deadline, DispatchBlock block);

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

    DispatchQueue(Kind kind, std::string label);

private:
    void enqueue(DispatchBlock block);

    Kind m_kind;
    std::string m_label;
    std::shared_ptr<DispatchExecutor> m_executor;
    struct Specifics;
    std::unique_ptr<Specifics> m_specifics;
};

// The main thread: the thread that loaded the program, or the test's thread
// once a test environment exists.
bool isMainThread();
void markCurrentThreadAsMain();
// Thread-bound platform classes call this at the top of each public method.
void assertMainThread(const char* where);

// Used by the main run loop and the test environment.
namespace dispatch {

// Runs every block now waiting on the main queue (and those they add),
// on the calling thread, which must be the main thread. Returns how many ran.
size_t drainMainQueue();
// Blocks until a block waits on the main queue, `stop` returns true, or the
// clock's next deadline (real clock) has come; waits at most `timeout` seconds.
void waitForMainQueue(double timeout);
void wakeMainQueue();

// Test support: waits until every queue other than the main queue is idle or
// a block waits on the main queue. Returns true when everything is quiet.
bool waitUntilQuietOrMainWork();
// Virtual clock: the earliest pending deadline, or a negative value.
double nextDeadline();
// Virtual clock: moves every delayed block due at exactly `deadline` onto its queue.
void releaseDue(double deadline);
// Drops every pending delayed block and main-queue block (between tests).
void resetPending();

} // namespace dispatch
