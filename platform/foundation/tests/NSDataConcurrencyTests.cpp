/*
 * Tests NSData::dataWithContentsOfURL against a loopback HTTP server. A body comes back without
 * the main queue running, a failed load gives std::nullopt, and a stalled response ends at the
 * request's timeout on the virtual clock. The /stalled route counts its arrivals under m_mutex,
 * then blocks on the stalled gate. A test can therefore wait until the request has reached the
 * server before it moves time.
 */
#include "platform/foundation/NSData.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/TestEnvironment.h"
#include "platform/foundation/tests/LoopbackHTTPServer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

class NSDataTest : public testing::Test {
protected:
    // TearDown runs before the server member is destroyed. Opening the gate here lets any blocked
    // /stalled handler return, because the server's stop waits for its handlers.
    void TearDown() override { stalled.open(); }

    // Defaults are a 10-second timeout and a 1 MiB body limit (1 << 20 = 1,048,576 bytes). Plain
    // HTTP is allowed only because the URL is on 127.0.0.1.
    NSURLRequest request(const std::string& path, double timeout = 10, size_t limit = 1 << 20) const
    {
        NSURLRequest request;
        request.URL = NSURL::URLWithString(server.url(path));
        request.policy.plainHTTP = URLSchemePolicy::PlainHTTP::FromLoopbackOnly;
        request.timeoutInterval = timeout;
        request.maximumBodySize = limit;
        return request;
    }

    void waitForTheStalledRequest()
    {
        std::unique_lock lock(m_mutex);
        m_arrived.wait(lock, [this] { return m_stalledRequests > 0; });
    }

    TestEnvironment env;
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    int m_stalledRequests = 0;
    Gate stalled;
    // Declared last, so the mutex, condition variable and gate used by its handlers are built
    // before it and destroyed after it.
    LoopbackHTTPServer server { [this](httplib::Server& routes) {
        routes.Get("/body", [](const httplib::Request&, httplib::Response& response) { response.set_content("0123456789", "text/plain"); });
        routes.Get("/stalled", [this](const httplib::Request&, httplib::Response& response) {
            {
                std::lock_guard lock(m_mutex);
                ++m_stalledRequests;
            }
            m_arrived.notify_all();
            stalled.wait();
            response.set_content("late", "text/plain");
        });
    } };
};

TEST_F(NSDataTest, WaitsForTheBodyWithoutRunningTheMainQueue)
{
    bool mainQueueRan = false;
    // The block can only run if something drains the main queue. It stays pending through the
    // blocking load and runs once runUntilIdle drains the queue.
    DispatchQueue::main()->async([&mainQueueRan] { mainQueueRan = true; });
    EXPECT_EQ(NSData::dataWithContentsOfURL(request("/body")), "0123456789");
    EXPECT_FALSE(mainQueueRan);
    env.runUntilIdle();
    EXPECT_TRUE(mainQueueRan);
}

TEST_F(NSDataTest, FailedLoadsGiveNothing)
{
    struct Case {
        const char* name;
        NSURLRequest request;
    };
    NSURLRequest refused = request("/body");
    refused.policy.plainHTTP = URLSchemePolicy::PlainHTTP::Refused;
    // /missing has no route, so the server answers 404. The /body reply is ten bytes against a
    // limit of nine.
    const Case cases[] = {
        { "an HTTP error status", request("/missing") },
        { "a body over the limit", request("/body", 10, 9) },
        { "a scheme the policy refuses", refused },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(NSData::dataWithContentsOfURL(testCase.request), std::nullopt);
    }
}

TEST_F(NSDataTest, TheTimeOutOnTheHostClockEndsTheWait)
{
    // The main thread is the one waiting, so another thread moves the virtual clock.
    std::thread clockMover([this] {
        // Waiting for the handler means the request is already in flight before the clock moves
        // past its deadline.
        waitForTheStalledRequest();
        // Ten seconds past the current virtual time, which matches the request's timeout.
        // saturatingAdd keeps the sum from overflowing TimePoint.
        const TimePoint due = saturatingAdd(env.clock().now(), durationFromSeconds(10));
        env.clock().set(due);
        dispatch::releaseDue(due);
    });
    EXPECT_EQ(NSData::dataWithContentsOfURL(request("/stalled", 10)), std::nullopt);
    clockMover.join();
}

} // namespace
