/*
 * Runs blocks for dispatch queues. Main-queue blocks wait in the shared DispatchRuntime until the
 * main thread runs a turn, while serial and concurrent queues hand blocks to executors whose
 * detached threads take them first in first out. Delayed blocks sit in two heaps ordered by
 * deadline and posting sequence. The main thread releases its own delayed blocks. Under the real
 * clock a lazily started scheduler thread releases those of other queues; under a virtual clock
 * the test environment does so through nextDeadline() and releaseDue(). Cross-thread waits, sync
 * included, go through DispatchSignal, whose handle reports Dropped when it dies unfired.
 */
#include "platform/foundation/Dispatch.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/Fatal.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

namespace {

// Each pending block holds its queue, so the queue's destructor, and with it the executor's
// release, cannot run while a block of that queue still waits.
struct Task {
    std::shared_ptr<DispatchQueue> queue;
    DispatchBlock block;
};

struct Delayed {
    TimePoint deadline;
    uint64_t sequence;
    std::shared_ptr<DispatchQueue> queue;
    DispatchBlock block;
};

struct LaterFirst {
    // priority_queue keeps the greatest element on top, so a later-first ordering puts the
    // earliest deadline there. Among equal deadlines the smallest sequence comes out first: of
    // sequences 3 and 5, 3 wins.
    bool operator()(const Delayed& a, const Delayed& b) const
    {
        if (a.deadline != b.deadline)
            return a.deadline > b.deadline;
        return a.sequence > b.sequence;
    }
};

using DelayedHeap = std::priority_queue<Delayed, std::vector<Delayed>, LaterFirst>;

// Real-clock waits are cut into pieces no longer than this, so that a far
// deadline never overflows the system clock's arithmetic.
constexpr Duration kLongestWait = std::chrono::hours(1);

// The queues whose blocks run on this thread, innermost last. runBlock() pushes and pops entries.
// More than one entry means a sync ran inside another queue's block.
thread_local std::vector<DispatchQueue*> t_queueStack;

} // namespace

// An environment's dispatch state. One mutex guards the main queue, the count
// of blocks queued or running elsewhere, and the delayed blocks, so that
// "nothing is running and nothing waits on the main queue" reads atomically.
// The main queue's delayed blocks are released by the main thread itself (the
// run loop's turn); those of other queues by a scheduler thread (real clock)
// or by the test environment (virtual clock).
struct DispatchRuntime {
    explicit DispatchRuntime(std::shared_ptr<Clock> clock)
        : clock(std::move(clock))
    {
    }

    std::shared_ptr<Clock> clock;
    // The thread that constructs the runtime is the one isMainThread() accepts.
    std::thread::id mainThread = std::this_thread::get_id();

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Task> mainTasks;
    // Counts blocks of non-main queues that are enqueued but not yet finished. enqueue() raises it
    // and finishOutstanding() lowers it.
    size_t outstanding = 0;
    // Set by wakeMainQueue() and by each settled signal, and cleared when waitForMainQueue()
    // returns.
    bool mainWoken = false;

    DelayedHeap mainDelayed;
    DelayedHeap otherDelayed;
    uint64_t nextSequence = 0;
    std::condition_variable schedulerWake;
    bool schedulerStarted = false;
    bool shutDown = false;

    void finishOutstanding()
    {
        std::lock_guard lock(mutex);
        if (--outstanding == 0)
            changed.notify_all();
    }

    // Caller holds the mutex.
    static void takeDue(DelayedHeap& heap, TimePoint deadline, std::vector<Delayed>& due)
    {
        // The heap is ordered, so the first block not yet due ends the scan. A kNever block is
        // never taken, even when kNever is the limit.
        while (!heap.empty() && heap.top().deadline <= deadline && heap.top().deadline != kNever) {
            due.push_back(heap.top());
            heap.pop();
        }
    }
};

class DispatchExecutor {
public:
    virtual ~DispatchExecutor() = default;
    virtual void enqueue(Task task) = 0;
    virtual void release() { }
};

namespace {

class MainExecutor final : public DispatchExecutor {
public:
    explicit MainExecutor(std::shared_ptr<DispatchRuntime> runtime)
        : m_runtime(std::move(runtime))
    {
    }

    void enqueue(Task task) override
    {
        // Main-queue blocks are not counted in outstanding, because waiters check mainTasks
        // directly. The notify wakes waitForMainQueue() and waitUntilQuietOrMainWork().
        std::lock_guard lock(m_runtime->mutex);
        m_runtime->mainTasks.push_back(std::move(task));
        m_runtime->changed.notify_all();
    }

private:
    std::shared_ptr<DispatchRuntime> m_runtime;
};

// Threads that take tasks first in first out: one for a serial queue, a few
// for the shared pool. The threads hold the executor; they end once it has
// been released and nothing is left to run.
class ThreadExecutor final : public DispatchExecutor, public std::enable_shared_from_this<ThreadExecutor> {
public:
    ThreadExecutor(std::shared_ptr<DispatchRuntime> runtime, int threadCount)
        : m_runtime(std::move(runtime))
        , m_threadCount(threadCount)
    {
    }

    void enqueue(Task task) override
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
        // A new thread starts only while fewer threads exist than the width, and fewer than the
        // blocks waiting or running. With one idle thread and one queued task, 1 < 1 + 0 fails,
        // and the idle thread takes the task after the notify below.
        if (m_started < m_threadCount && m_started < static_cast<int>(m_tasks.size()) + m_busy) {
            ++m_started;
            std::thread([self = shared_from_this()] { self->work(); }).detach();
        }
        m_wake.notify_one();
    }

    void release() override
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_wake.notify_all();
    }

private:
    void work()
    {
        for (;;) {
            Task task;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return !m_tasks.empty() || m_released; });
                // Reached only once released with nothing queued, so blocks queued before the
                // release still run.
                if (m_tasks.empty())
                    return;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
                // Counted before the lock drops, so enqueue() sees this thread as busy and may
                // start another.
                ++m_busy;
            }
            task.queue->runBlock(task.block);
            // Dropping the task may release the queue, which calls release() on us.
            task = {};
            {
                std::lock_guard lock(m_mutex);
                --m_busy;
            }
            // Lowered only after the task and its captures are gone, so a quiet runtime means
            // their destructors have run as well.
            m_runtime->finishOutstanding();
        }
    }

    std::shared_ptr<DispatchRuntime> m_runtime;
    const int m_threadCount;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_tasks;
    int m_started = 0;
    int m_busy = 0;
    bool m_released = false;
};

constexpr int kPoolThreads = 4;

// Real clock only: moves other queues' delayed blocks onto them as they fall due.
void schedulerLoop(const std::shared_ptr<DispatchRuntime>& rt)
{
    std::unique_lock lock(rt->mutex);
    while (!rt->shutDown) {
        if (rt->otherDelayed.empty() || rt->otherDelayed.top().deadline == kNever) {
            // No timed block: sleeps until at() or shutDown() notifies.
            rt->schedulerWake.wait(lock);
            continue;
        }
        const TimePoint now = rt->clock->now();
        const TimePoint deadline = rt->otherDelayed.top().deadline;
        if (deadline > now) {
            // Capped at kLongestWait; an early wake only repeats the checks.
            rt->schedulerWake.wait_for(lock, std::min(deadline - now, kLongestWait));
            continue;
        }
        std::vector<Delayed> due;
        DispatchRuntime::takeDue(rt->otherDelayed, now, due);
        // async() takes this same mutex to count the block, so posting has to happen unlocked.
        lock.unlock();
        for (auto& item : due)
            item.queue->async(std::move(item.block));
        due.clear();
        lock.lock();
    }
}

void startScheduler(const std::shared_ptr<DispatchRuntime>& rt)
{
    std::lock_guard lock(rt->mutex);
    if (rt->schedulerStarted)
        return;
    rt->schedulerStarted = true;
    std::thread([rt] { schedulerLoop(rt); }).detach(); // ends at the runtime's shutdown
}

DispatchRuntime& currentRuntime()
{
    return *Environment::current().dispatchRuntime();
}

} // namespace

DispatchWorkItem::DispatchWorkItem(DispatchBlock block)
    : m_block(std::move(block))
{
}

std::shared_ptr<DispatchWorkItem> DispatchWorkItem::create(DispatchBlock block)
{
    return std::make_shared<DispatchWorkItem>(std::move(block));
}

void DispatchWorkItem::perform()
{
    if (isCancelled() || !m_block)
        return;
    m_block();
}

struct DispatchQueue::Specifics {
    mutable std::mutex mutex;
    std::map<const void*, std::shared_ptr<void>> values;
};

DispatchQueue::DispatchQueue(Kind kind, std::string label, std::shared_ptr<DispatchRuntime> runtime, int width)
    : m_kind(kind)
    , m_label(std::move(label))
    , m_runtime(std::move(runtime))
    , m_specifics(std::make_unique<Specifics>())
{
    switch (kind) {
    case Kind::Main:
        m_executor = std::make_shared<MainExecutor>(m_runtime);
        break;
    case Kind::Serial:
        m_executor = std::make_shared<ThreadExecutor>(m_runtime, 1);
        break;
    case Kind::Concurrent:
        m_executor = std::make_shared<ThreadExecutor>(m_runtime, width > 0 ? width : kPoolThreads);
        break;
    }
}

DispatchQueue::~DispatchQueue()
{
    // Lets the threads end once they have run what is queued; the main executor ignores this.
    m_executor->release();
}

std::shared_ptr<DispatchQueue> DispatchQueue::main()
{
    return Environment::current().mainQueue();
}

std::shared_ptr<DispatchQueue> DispatchQueue::global()
{
    return Environment::current().globalQueue();
}

std::shared_ptr<DispatchQueue> DispatchQueue::createSerial(std::string label)
{
    return std::make_shared<DispatchQueue>(Kind::Serial, std::move(label), Environment::current().dispatchRuntime());
}

std::shared_ptr<DispatchQueue> DispatchQueue::createConcurrent(std::string label, int width)
{
    // Width is raised to at least 1, so a width of 0 here gives one thread, not the pool's.
    return std::make_shared<DispatchQueue>(Kind::Concurrent, std::move(label), Environment::current().dispatchRuntime(), std::max(width, 1));
}

void DispatchQueue::enqueue(DispatchBlock block)
{
    if (m_kind != Kind::Main) {
        std::lock_guard lock(m_runtime->mutex);
        // Counted before the executor sees the block, so the count cannot read zero while the
        // block waits.
        ++m_runtime->outstanding;
    }
    m_executor->enqueue(Task { shared_from_this(), std::move(block) });
}

void DispatchQueue::async(DispatchBlock block)
{
    enqueue(std::move(block));
}

void DispatchQueue::async(const std::shared_ptr<DispatchWorkItem>& item)
{
    enqueue([item] { item->perform(); });
}

SyncOutcome DispatchQueue::sync(const DispatchBlock& block)
{
    if (m_kind == Kind::Concurrent) {
        // Runs at once on the caller's thread, without waiting for the queue's other blocks.
        runBlock(block);
        return SyncOutcome::Ran;
    }
    // The whole stack is searched, so a sync back onto a queue several syncs further up is caught
    // too.
    const bool onTarget = std::find(t_queueStack.begin(), t_queueStack.end(), this) != t_queueStack.end()
        || (m_kind == Kind::Main && isMainThread());
    if (onTarget)
        fatal("dispatch sync onto the queue \"" + m_label + "\" from code already running on it would deadlock");

    if (m_kind == Kind::Main) {
        auto done = DispatchSignal::create();
        // `block` outlives the wait, and a dropped block never touches it.
        enqueue([handle = done->handle(), &block] {
            block();
            handle->fire();
        });
        // The caller is off the main thread here, so a plain blocking wait is enough. If the block
        // is dropped unrun, its handle's destructor ends the wait with Dropped.
        return done->wait();
    }
    // The queue's thread parks while the caller runs the block as the queue.
    auto acquired = DispatchSignal::create();
    auto finished = DispatchSignal::create();
    enqueue([handle = acquired->handle(), finished] {
        handle->fire();
        // This waits on the signal itself, not a handle. The serial queue's one thread stays
        // parked, so no other block of the queue runs until the caller fires finished.
        finished->wait();
    });
    if (acquired->wait() == SyncOutcome::Dropped)
        return SyncOutcome::Dropped;
    // The handle is taken before the block runs, so if the block throws, the handle's destructor
    // still settles finished and frees the parked thread.
    auto release = finished->handle();
    runBlock(block);
    release->fire();
    return SyncOutcome::Ran;
}

void DispatchQueue::after(Duration delay, DispatchBlock block)
{
    // A delay running past the end of the time range saturates to kNever, which takeDue() never
    // releases.
    at(saturatingAdd(m_runtime->clock->now(), delay), std::move(block));
}

void DispatchQueue::after(double seconds, DispatchBlock block)
{
    after(durationFromSeconds(seconds), std::move(block));
}

void DispatchQueue::after(double seconds, const std::shared_ptr<DispatchWorkItem>& item)
{
    after(seconds, [item] { item->perform(); });
}

void DispatchQueue::at(TimePoint deadline, DispatchBlock block)
{
    auto& rt = *m_runtime;
    // Under a virtual clock, a deadline already reached goes straight onto the queue rather than
    // waiting for the next releaseDue(). Under the real clock, it goes through the heap like any
    // other deadline.
    if (rt.clock->isVirtual() && deadline <= rt.clock->now()) {
        enqueue(std::move(block));
        return;
    }
    {
        std::lock_guard lock(rt.mutex);
        auto& heap = m_kind == Kind::Main ? rt.mainDelayed : rt.otherDelayed;
        heap.push(Delayed { deadline, rt.nextSequence++, shared_from_this(), std::move(block) });
        // Main deadlines are watched by waitForMainQueue() and the others by the scheduler. Each
        // must recompute its wait, since the new deadline may be earlier.
        if (m_kind == Kind::Main)
            rt.changed.notify_all();
        else
            rt.schedulerWake.notify_all();
    }
    // Called after the lock is dropped, because startScheduler() locks the same mutex.
    // Virtual-clock runtimes never start a scheduler.
    if (m_kind != Kind::Main && !rt.clock->isVirtual())
        startScheduler(m_runtime);
}

void DispatchQueue::setSpecific(const void* key, std::shared_ptr<void> value)
{
    std::lock_guard lock(m_specifics->mutex);
    if (value)
        m_specifics->values[key] = std::move(value);
    else
        m_specifics->values.erase(key);
}

std::shared_ptr<void> DispatchQueue::specific(const void* key) const
{
    std::lock_guard lock(m_specifics->mutex);
    auto found = m_specifics->values.find(key);
    return found == m_specifics->values.end() ? nullptr : found->second;
}

std::shared_ptr<void> DispatchQueue::currentSpecific(const void* key)
{
    if (auto* queue = current())
        return queue->specific(key);
    return nullptr;
}

DispatchQueue* DispatchQueue::current()
{
    // The innermost block's queue wins, so during a sync the current queue is the target queue,
    // not the caller's.
    if (!t_queueStack.empty())
        return t_queueStack.back();
    if (isMainThread())
        return Environment::current().mainQueue().get();
    return nullptr;
}

bool DispatchQueue::isCurrent() const
{
    return current() == this;
}

void DispatchQueue::runBlock(const DispatchBlock& block)
{
    t_queueStack.push_back(this);
    block();
    t_queueStack.pop_back();
}

bool isMainThread()
{
    return Environment::isInstalled() && currentRuntime().mainThread == std::this_thread::get_id();
}

void assertMainThread(const char* where)
{
    if (!isMainThread())
        fatal(std::string(where) + " must be called on the main thread");
}

DispatchSignal::Handle::Handle(std::shared_ptr<DispatchSignal> signal)
    : m_signal(std::move(signal))
{
}

DispatchSignal::Handle::~Handle()
{
    if (m_signal)
        m_signal->settle(SyncOutcome::Dropped);
}

void DispatchSignal::Handle::fire()
{
    // Exchanging the pointer out leaves the destructor nothing to settle, so a fired handle never
    // also reports Dropped, and a second fire does nothing.
    if (auto signal = std::exchange(m_signal, nullptr))
        signal->settle(SyncOutcome::Ran);
}

std::shared_ptr<DispatchSignal> DispatchSignal::create()
{
    return std::make_shared<DispatchSignal>(Environment::current().dispatchRuntime());
}

DispatchSignal::DispatchSignal(std::shared_ptr<DispatchRuntime> runtime)
    : m_runtime(std::move(runtime))
{
}

std::shared_ptr<DispatchSignal::Handle> DispatchSignal::handle()
{
    return std::make_shared<Handle>(shared_from_this());
}

void DispatchSignal::settle(SyncOutcome outcome)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_done)
            return;
        m_done = true;
        m_outcome = outcome;
    }
    m_settled.notify_all();
    // Taken only after m_mutex is dropped, never both at once. A main thread sleeping in
    // waitForMainQueue() inside wait() must wake to see the result.
    std::lock_guard lock(m_runtime->mutex);
    m_runtime->mainWoken = true;
    m_runtime->changed.notify_all();
}

SyncOutcome DispatchSignal::wait(WhileWaiting whileWaiting)
{
    if (whileWaiting == WhileWaiting::RunMainQueue && isMainThread()) {
        for (;;) {
            // A turn runs before each check, so a block in that turn that fires the signal is seen
            // without sleeping. A settle during the sleep sets mainWoken and ends it.
            dispatch::runMainQueueTurn();
            {
                std::lock_guard lock(m_mutex);
                if (m_done)
                    return m_outcome;
            }
            dispatch::waitForMainQueue();
        }
    }
    std::unique_lock lock(m_mutex);
    m_settled.wait(lock, [this] { return m_done; });
    return m_outcome;
}

namespace dispatch {

size_t runMainQueueTurn()
{
    assertMainThread("runMainQueueTurn");
    auto& rt = currentRuntime();
    std::deque<Task> turn;
    std::vector<Delayed> due;
    {
        std::lock_guard lock(rt.mutex);
        // Swapped out so the blocks run without the mutex held, and blocks they post land in a
        // fresh deque for the next turn.
        turn.swap(rt.mainTasks);
    }
    for (auto& task : turn) {
        task.queue->runBlock(task.block);
        // Each block and its captures are destroyed as soon as it has run, not at the end of the
        // turn.
        task = {};
    }
    {
        std::lock_guard lock(rt.mutex);
        // Delayed blocks are taken only after the plain ones have run, judged by the clock's time
        // at that point.
        DispatchRuntime::takeDue(rt.mainDelayed, rt.clock->now(), due);
    }
    for (auto& item : due) {
        item.queue->runBlock(item.block);
        item = {};
    }
    return turn.size() + due.size();
}

size_t drainMainQueue()
{
    size_t count = 0;
    for (;;) {
        const size_t ran = runMainQueueTurn();
        // Blocks posted during one turn run in the next, so this ends only after a turn that finds
        // nothing queued or due.
        if (ran == 0)
            return count;
        count += ran;
    }
}

void waitForMainQueue()
{
    auto& rt = currentRuntime();
    std::unique_lock lock(rt.mutex);
    for (;;) {
        if (!rt.mainTasks.empty() || rt.mainWoken)
            break;
        // Only the real clock waits with a timeout. A virtual clock's main deadlines come due only
        // when releaseDue() posts them, which queues a block and notifies.
        const bool timed = !rt.clock->isVirtual() && !rt.mainDelayed.empty() && rt.mainDelayed.top().deadline != kNever;
        if (!timed) {
            rt.changed.wait(lock);
            continue;
        }
        const TimePoint now = rt.clock->now();
        const TimePoint deadline = rt.mainDelayed.top().deadline;
        if (deadline <= now)
            break;
        rt.changed.wait_for(lock, std::min(deadline - now, kLongestWait));
    }
    // Cleared on every return, so a wake that arrives while no one waits ends the next wait at
    // once.
    rt.mainWoken = false;
}

void wakeMainQueue()
{
    auto& rt = currentRuntime();
    std::lock_guard lock(rt.mutex);
    rt.mainWoken = true;
    rt.changed.notify_all();
}

bool waitUntilQuietOrMainWork()
{
    auto& rt = currentRuntime();
    std::unique_lock lock(rt.mutex);
    // With outstanding at 0 and one main block queued, this returns false; with outstanding at 0
    // and no main block, it returns true.
    rt.changed.wait(lock, [&] { return !rt.mainTasks.empty() || rt.outstanding == 0; });
    return rt.mainTasks.empty() && rt.outstanding == 0;
}

bool nextDeadline(TimePoint& deadline)
{
    auto& rt = currentRuntime();
    std::lock_guard lock(rt.mutex);
    bool found = false;
    for (auto* heap : { &rt.mainDelayed, &rt.otherDelayed }) {
        if (heap->empty() || heap->top().deadline == kNever)
            continue;
        if (!found || heap->top().deadline < deadline)
            deadline = heap->top().deadline;
        found = true;
    }
    return found;
}

void releaseDue(TimePoint deadline)
{
    auto& rt = currentRuntime();
    std::vector<Delayed> due;
    {
        std::lock_guard lock(rt.mutex);
        DispatchRuntime::takeDue(rt.mainDelayed, deadline, due);
        DispatchRuntime::takeDue(rt.otherDelayed, deadline, due);
    }
    // Both heaps in one deadline order, posting order among equals.
    std::sort(due.begin(), due.end(), [](const Delayed& a, const Delayed& b) { return LaterFirst {}(b, a); });
    // Posted unlocked, because async() takes the runtime mutex. Main-queue blocks land in
    // mainTasks and run on a later main turn, not here.
    for (auto& item : due)
        item.queue->async(std::move(item.block));
}

void dropPending()
{
    auto& rt = currentRuntime();
    std::deque<Task> mainTasks;
    DelayedHeap mainDelayed;
    DelayedHeap otherDelayed;
    {
        // Only the runtime's containers are emptied; blocks already handed to a serial or
        // concurrent executor still run. Destroying a dropped block releases the signal handles it
        // owns, so syncs waiting on them end with Dropped.
        std::lock_guard lock(rt.mutex);
        mainTasks.swap(rt.mainTasks);
        mainDelayed.swap(rt.mainDelayed);
        otherDelayed.swap(rt.otherDelayed);
    }
    // Destroyed outside the lock: blocks may own objects whose destructors dispatch.
}

} // namespace dispatch

namespace dispatch {

std::shared_ptr<DispatchRuntime> makeRuntime(std::shared_ptr<Clock> clock)
{
    return std::make_shared<DispatchRuntime>(std::move(clock));
}

void shutDown(DispatchRuntime& runtime)
{
    // Ends only the scheduler loop; executor threads end when their queues release them.
    std::lock_guard lock(runtime.mutex);
    runtime.shutDown = true;
    runtime.schedulerWake.notify_all();
}

} // namespace dispatch
