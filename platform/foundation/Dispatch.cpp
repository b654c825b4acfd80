#include "platform/foundation/Dispatch.h"

#include "platform/foundation/Clock.h"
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

struct Task {
    std::shared_ptr<DispatchQueue> queue;
    DispatchBlock block;
};

struct Delayed {
    double deadline;
    uint64_t sequence;
    std::shared_ptr<DispatchQueue> queue;
    DispatchBlock block;
};

struct LaterFirst {
    bool operator()(const Delayed& a, const Delayed& b) const
    {
        if (a.deadline != b.deadline)
            return a.deadline > b.deadline;
        return a.sequence > b.sequence;
    }
};

// Process-wide dispatch state. One mutex guards the main queue, the count of
// blocks queued or running elsewhere, and the delayed blocks, so that "nothing
// is running and nothing waits on the main queue" can be read atomically.
struct Runtime {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Task> mainTasks;
    size_t outstanding = 0;
    bool mainWoken = false;

    std::priority_queue<Delayed, std::vector<Delayed>, LaterFirst> delayed;
    uint64_t nextSequence = 0;
    std::condition_variable schedulerWake;
    bool schedulerStarted = false;
    uint64_t generation = 0;

    std::atomic<std::thread::id> mainThread { std::this_thread::get_id() };
};

Runtime& runtime()
{
    // Never destroyed: detached queue threads may touch it while the process exits.
    static auto* instance = new Runtime;
    return *instance;
}

// Marks the thread that runs static initialisers (the program's main thread).
const bool s_mainMarked = [] {
    runtime();
    return true;
}();

thread_local std::vector<DispatchQueue*> t_queueStack;

void finishOutstanding()
{
    auto& rt = runtime();
    std::lock_guard lock(rt.mutex);
    if (--rt.outstanding == 0)
        rt.changed.notify_all();
}

void startScheduler();

} // namespace

class DispatchExecutor {
public:
    virtual ~DispatchExecutor() = default;
    virtual void enqueue(Task task) = 0;
    virtual void release() { }
};

namespace {

class MainExecutor final : public DispatchExecutor {
public:
    void enqueue(Task task) override
    {
        auto& rt = runtime();
        std::lock_guard lock(rt.mutex);
        rt.mainTasks.push_back(std::move(task));
        rt.changed.notify_all();
    }
};

void runTask(Task& task)
{
    task.queue->runBlock(task.block);
}

// A serial queue's thread. It holds its executor strongly and ends once the
// queue has been released and nothing is left to run.
class SerialExecutor final : public DispatchExecutor, public std::enable_shared_from_this<SerialExecutor> {
public:
    void enqueue(Task task) override
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
        if (!m_started) {
            m_started = true;
            std::thread([self = shared_from_this()] { self->work(); }).detach();
        }
        m_wake.notify_one();
    }

    void release() override
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_wake.notify_one();
    }

private:
    void work()
    {
        for (;;) {
            Task task;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return !m_tasks.empty() || m_released; });
                if (m_tasks.empty())
                    return;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            runTask(task);
            // Dropping the task may release the queue, which calls release() on us.
            task = {};
            finishOutstanding();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_tasks;
    bool m_started = false;
    bool m_released = false;
};

class ConcurrentExecutor final : public DispatchExecutor {
public:
    static constexpr int kThreads = 4;

    void enqueue(Task task) override
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
        if (!m_started) {
            m_started = true;
            for (int i = 0; i < kThreads; ++i)
                std::thread([this] { work(); }).detach(); // the pool lives for the whole process
        }
        m_wake.notify_one();
    }

private:
    void work()
    {
        for (;;) {
            Task task;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return !m_tasks.empty(); });
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            runTask(task);
            task = {};
            finishOutstanding();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Task> m_tasks;
    bool m_started = false;
};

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

DispatchQueue::DispatchQueue(Kind kind, std::string label)
    : m_kind(kind)
    , m_label(std::move(label))
    , m_specifics(std::make_unique<Specifics>())
{
    switch (kind) {
    case Kind::Main:
        m_executor = std::make_shared<MainExecutor>();
        break;
    case Kind::Serial:
        m_executor = std::make_shared<SerialExecutor>();
        break;
    case Kind::Concurrent:
        m_executor = std::make_shared<ConcurrentExecutor>();
        break;
    }
}

DispatchQueue::~DispatchQueue()
{
    m_executor->release();
}

std::shared_ptr<DispatchQueue> DispatchQueue::main()
{
    static auto* queue = new std::shared_ptr<DispatchQueue>(std::make_shared<DispatchQueue>(Kind::Main, "com.apple.main-thread"));
    return *queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::global()
{
    static auto* queue = new std::shared_ptr<DispatchQueue>(std::make_shared<DispatchQueue>(Kind::Concurrent, "com.apple.root.default-qos"));
    return *queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::createSerial(std::string label)
{
    return std::make_shared<DispatchQueue>(Kind::Serial, std::move(label));
}

void DispatchQueue::enqueue(DispatchBlock block)
{
    if (m_kind != Kind::Main) {
        auto& rt = runtime();
        std::lock_guard lock(rt.mutex);
        ++rt.outstanding;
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

void DispatchQueue::sync(const DispatchBlock& block)
{
    if (m_kind == Kind::Concurrent) {
        runBlock(block);
        return;
    }
    const bool onTarget = std::find(t_queueStack.begin(), t_queueStack.end(), this) != t_queueStack.end()
        || (m_kind == Kind::Main && isMainThread());
    if (onTarget)
        fatal("dispatch sync onto the queue \"" + m_label + "\" from code already running on it would deadlock");

    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool acquired = false;
        bool done = false;
    };
    auto gate = std::make_shared<Gate>();
    if (m_kind == Kind::Main) {
        // The main queue is bound to the main thread: the block runs there.
        enqueue([gate, &block] {
            block();
            std::lock_guard lock(gate->mutex);
            gate->done = true;
            gate->changed.notify_all();
        });
        std::unique_lock lock(gate->mutex);
        gate->changed.wait(lock, [&] { return gate->done; });
        return;
    }
    enqueue([gate] {
        std::unique_lock lock(gate->mutex);
        gate->acquired = true;
        gate->changed.notify_all();
        gate->changed.wait(lock, [&] { return gate->done; });
    });
    {
        std::unique_lock lock(gate->mutex);
        gate->changed.wait(lock, [&] { return gate->acquired; });
    }
    runBlock(block);
    std::lock_guard lock(gate->mutex);
    gate->done = true;
    gate->changed.notify_all();
}

void DispatchQueue::after(double delay, DispatchBlock block)
{
    at(Clock::current().now() + delay, std::move(block));
}

void DispatchQueue::after(double delay, const std::shared_ptr<DispatchWorkItem>& item)
{
    after(delay, [item] { item->perform(); });
}

void DispatchQueue::at(double deadline, DispatchBlock block)
{
    auto clock = Clock::currentShared();
    if (clock->isVirtual() && deadline <= clock->now()) {
        enqueue(std::move(block));
        return;
    }
    auto& rt = runtime();
    {
        std::lock_guard lock(rt.mutex);
        rt.delayed.push(Delayed { deadline, rt.nextSequence++, shared_from_this(), std::move(block) });
        rt.schedulerWake.notify_all();
    }
    if (!clock->isVirtual())
        startScheduler();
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
    if (!t_queueStack.empty())
        return t_queueStack.back()->specific(key);
    if (isMainThread())
        return main()->specific(key);
    return nullptr;
}

DispatchQueue* DispatchQueue::current()
{
    if (!t_queueStack.empty())
        return t_queueStack.back();
    if (isMainThread())
        return main().get();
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
    return runtime().mainThread.load() == std::this_thread::get_id();
}

void markCurrentThreadAsMain()
{
    runtime().mainThread.store(std::this_thread::get_id());
}

void assertMainThread(const char* where)
{
    if (!isMainThread())
        fatal(std::string(where) + " must be called on the main thread");
}

namespace {

// Real clock only: moves delayed blocks onto their queues as they fall due.
void schedulerLoop()
{
    auto& rt = runtime();
    std::unique_lock lock(rt.mutex);
    for (;;) {
        auto clock = Clock::currentShared();
        if (rt.delayed.empty() || clock->isVirtual()) {
            rt.schedulerWake.wait(lock);
            continue;
        }
        const double now = clock->now();
        const double deadline = rt.delayed.top().deadline;
        if (deadline > now) {
            rt.schedulerWake.wait_for(lock, std::chrono::duration<double>(deadline - now));
            continue;
        }
        std::vector<Delayed> due;
        while (!rt.delayed.empty() && rt.delayed.top().deadline <= now) {
            due.push_back(rt.delayed.top());
            rt.delayed.pop();
        }
        lock.unlock();
        for (auto& item : due)
            item.queue->async(std::move(item.block));
        due.clear();
        lock.lock();
    }
}

void startScheduler()
{
    auto& rt = runtime();
    std::lock_guard lock(rt.mutex);
    if (rt.schedulerStarted)
        return;
    rt.schedulerStarted = true;
    std::thread(schedulerLoop).detach(); // lives for the whole process
}

} // namespace

namespace dispatch {

size_t drainMainQueue()
{
    assertMainThread("drainMainQueue");
    auto& rt = runtime();
    auto main = DispatchQueue::main();
    size_t count = 0;
    for (;;) {
        Task task;
        {
            std::lock_guard lock(rt.mutex);
            if (rt.mainTasks.empty())
                return count;
            task = std::move(rt.mainTasks.front());
            rt.mainTasks.pop_front();
        }
        runTask(task);
        ++count;
    }
}

void waitForMainQueue(double timeout)
{
    auto& rt = runtime();
    std::unique_lock lock(rt.mutex);
    rt.changed.wait_for(lock, std::chrono::duration<double>(timeout),
        [&] { return !rt.mainTasks.empty() || rt.mainWoken; });
    rt.mainWoken = false;
}

void wakeMainQueue()
{
    auto& rt = runtime();
    std::lock_guard lock(rt.mutex);
    rt.mainWoken = true;
    rt.changed.notify_all();
}

bool waitUntilQuietOrMainWork()
{
    auto& rt = runtime();
    std::unique_lock lock(rt.mutex);
    rt.changed.wait(lock, [&] { return !rt.mainTasks.empty() || rt.outstanding == 0; });
    return rt.mainTasks.empty() && rt.outstanding == 0;
}

double nextDeadline()
{
    auto& rt = runtime();
    std::lock_guard lock(rt.mutex);
    return rt.delayed.empty() ? -1.0 : rt.delayed.top().deadline;
}

void releaseDue(double deadline)
{
    auto& rt = runtime();
    std::vector<Delayed> due;
    {
        std::lock_guard lock(rt.mutex);
        while (!rt.delayed.empty() && rt.delayed.top().deadline <= deadline) {
            due.push_back(rt.delayed.top());
            rt.delayed.pop();
        }
    }
    for (auto& item : due)
        item.queue->async(std::move(item.block));
}

void resetPending()
{
    auto& rt = runtime();
    std::deque<Task> mainTasks;
    std::priority_queue<Delayed, std::vector<Delayed>, LaterFirst> delayed;
    {
        std::lock_guard lock(rt.mutex);
        mainTasks.swap(rt.mainTasks);
        delayed.swap(rt.delayed);
    }
    // Destroyed outside the lock: blocks may own objects whose destructors dispatch.
}

} // namespace dispatch
