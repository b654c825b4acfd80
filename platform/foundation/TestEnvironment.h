#pragma once

#include "platform/foundation/Clock.h"
#include "platform/foundation/Environment.h"

#include <memory>

// The environment every test runs in: a fresh Environment on a virtual clock
// starting at 0, the test's thread as the main thread, real background
// threads for the other queues, and default settings. Only one exists at a
// time; dropping it releases everything the test left behind.
//
// advance(seconds) runs every block that falls due, in deadline order, each on
// its own queue and thread, and waits for all queues to go quiet between
// steps; runUntilIdle() does the same without moving time.
class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

    void advance(double seconds);
    void advance(Duration duration);
    void runUntilIdle();
    // Seconds of virtual time.
    double now() const;
    VirtualClock& clock() { return *m_clock; }

private:
    std::shared_ptr<VirtualClock> m_clock;
    std::shared_ptr<Environment> m_environment;
    // Put back when the test ends (a benchmark's process environment).
    std::shared_ptr<Environment> m_outer;
};
