#pragma once

#include "platform/foundation/Clock.h"

#include <functional>
#include <memory>

// The environment every test runs in: a virtual clock starting at 0, the
// test's thread as the main thread, real background threads for the other
// queues, and default settings. Only one exists at a time.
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

    static TestEnvironment* current();

    void advance(double seconds);
    void runUntilIdle();
    double now() const;
    VirtualClock& clock() { return *m_clock; }

    // Components with process-wide state (the shared application, the bridge)
    // register a reset here; it runs when each environment is made and torn down.
    static void addResetHook(std::function<void()> hook);

private:
    void reset();

    std::shared_ptr<VirtualClock> m_clock;
};
