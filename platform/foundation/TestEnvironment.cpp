/*
 * Installs a fresh environment on a virtual clock for one test and puts the previous one back when
 * the test ends. Time moves only through advance(), which walks the queued deadlines in order.
 */
#include "platform/foundation/TestEnvironment.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Fatal.h"

namespace {

TestEnvironment* s_current = nullptr;

} // namespace

TestEnvironment::TestEnvironment()
    : m_clock(std::make_shared<VirtualClock>())
{
    if (s_current)
        fatal("only one TestEnvironment may exist at a time");
    s_current = this;
    m_environment = Environment::create(m_clock);
    m_outer = Environment::install(m_environment);
}

TestEnvironment::~TestEnvironment()
{
    // The second drain runs whatever releasing the shared objects queued; dropPending then
    // discards what remains before the outer environment is put back.
    runUntilIdle();
    m_environment->releaseSharedObjects();
    runUntilIdle();
    dispatch::dropPending();
    Environment::install(std::move(m_outer));
    m_environment.reset();
    s_current = nullptr;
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
    if (!isFiniteNonNegative(seconds))
        fatal("advance() takes a finite, non-negative number of seconds");
    advance(durationFromSeconds(seconds));
}

void TestEnvironment::advance(Duration duration)
{
    const TimePoint target = saturatingAdd(m_clock->now(), duration);
    runUntilIdle();
    for (;;) {
        TimePoint next;
        if (!dispatch::nextDeadline(next) || next > target)
            break;
        // The clock never moves back when a deadline has already passed.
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
    return toSeconds(m_clock->now());
}
