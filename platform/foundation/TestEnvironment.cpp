#include "platform/foundation/TestEnvironment.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Fatal.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"

#include <mutex>
#include <vector>

namespace {

TestEnvironment* s_current = nullptr;

std::vector<std::function<void()>>& resetHooks()
{
    static auto* hooks = new std::vector<std::function<void()>>;
    return *hooks;
}

} // namespace

TestEnvironment::TestEnvironment()
    : m_clock(std::make_shared<VirtualClock>())
{
    if (s_current)
        fatal("only one TestEnvironment may exist at a time");
    s_current = this;
    markCurrentThreadAsMain();
    Clock::setCurrent(m_clock);
    reset();
}

TestEnvironment::~TestEnvironment()
{
    runUntilIdle();
    reset();
    runUntilIdle();
    dispatch::resetPending();
    Clock::setCurrent(std::make_shared<RealClock>());
    s_current = nullptr;
}

TestEnvironment* TestEnvironment::current()
{
    return s_current;
}

void TestEnvironment::addResetHook(std::function<void()> hook)
{
    resetHooks().push_back(std::move(hook));
}

void TestEnvironment::reset()
{
    dispatch::resetPending();
    RunLoop::main().reset();
    Settings::shared() = Settings {};
    NSNotificationCenter::defaultCenter().removeAllObservers();
    for (auto& hook : resetHooks())
        hook();
}

void TestEnvironment::runUntilIdle()
{
    for (;;) {
        dispatch::drainMainQueue();
        if (dispatch::waitUntilQuietOrMainWork())
            return;
    }
}

void TestEnvironment::advance(double seconds)
{
    const double target = m_clock->now() + seconds;
    runUntilIdle();
    for (;;) {
        const double next = dispatch::nextDeadline();
        if (next < 0 || next > target)
            break;
        if (next > m_clock->now())
            m_clock->set(next);
        dispatch::releaseDue(next);
        runUntilIdle();
    }
    m_clock->set(target);
    runUntilIdle();
}

double TestEnvironment::now() const
{
    return m_clock->now();
}
