#include "platform/foundation/URLSession.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/TestEnvironment.h"
#include "platform/foundation/tests/LoopbackHTTPServer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

namespace {

constexpr URLSchemePolicy kHTTPSOnly {};
constexpr URLSchemePolicy kLoopbackHTTP { URLSchemePolicy::FileURLs::Accepted, URLSchemePolicy::PlainHTTP::FromLoopbackOnly };
constexpr URLSchemePolicy kAnyHTTP { URLSchemePolicy::FileURLs::Refused, URLSchemePolicy::PlainHTTP::Accepted };

const std::string kLarge(256 << 10, 'x');

// Every completion a task made; read on the test's thread once the queues are idle.
struct Outcome {
    int calls = 0;
    bool onQueue = false;
    NSURLSessionResult result;
};

class URLSessionTest : public testing::Test {
protected:
    void TearDown() override
    {
        // Before the server stops: it waits for its handlers to return.
        stalled.open();
        for (const auto& path : m_files)
            std::filesystem::remove(path);
    }

    static NSURLRequest request(const std::string& url, URLSchemePolicy policy = kLoopbackHTTP)
    {
        NSURLRequest request;
        request.URL = NSURL::URLWithString(url);
        request.policy = policy;
        return request;
    }

    std::pair<std::shared_ptr<NSURLSessionDataTask>, std::shared_ptr<Outcome>> make(NSURLRequest request, std::shared_ptr<DispatchQueue> queue = DispatchQueue::main())
    {
        auto outcome = std::make_shared<Outcome>();
        auto task = NSURLSession::sharedSession()->dataTask(std::move(request), queue, [outcome, queue](NSURLSessionResult result) {
            ++outcome->calls;
            outcome->onQueue = queue->isCurrent();
            outcome->result = std::move(result);
        });
        return { task, outcome };
    }

    std::pair<std::shared_ptr<NSURLSessionDataTask>, std::shared_ptr<Outcome>> start(NSURLRequest request, std::shared_ptr<DispatchQueue> queue = DispatchQueue::main())
    {
        auto made = make(std::move(request), std::move(queue));
        made.first->resume();
        return made;
    }

    // Loads `request` to its end; runUntilIdle() waits for the transfer on its queue.
    NSURLSessionResult load(NSURLRequest request)
    {
        auto outcome = start(std::move(request)).second;
        env.runUntilIdle();
        EXPECT_EQ(outcome->calls, 1);
        return outcome->result;
    }

    // A transfer held up by the server keeps its thread busy, and advance()
    // first waits for every queue to go quiet; so time moves here by hand. The
    // tasks below complete on the main queue, which this drains.
    void advanceWhileTransferring(double seconds)
    {
        const TimePoint target = saturatingAdd(env.clock().now(), durationFromSeconds(seconds));
        env.clock().set(target);
        dispatch::releaseDue(target);
        dispatch::drainMainQueue();
    }

    std::string writeFile(const std::string& name, const std::string& contents)
    {
        auto path = std::filesystem::temp_directory_path() / ("vorn-urlsession-" + std::to_string(::getpid()) + "-" + name);
        std::ofstream(path, std::ios::binary) << contents;
        m_files.push_back(path);
        return "file://" + path.string();
    }

    TestEnvironment env;
    Gate stalled;
    LoopbackHTTPServer server { [this](httplib::Server& routes) {
        routes.Get("/hello", [](const httplib::Request&, httplib::Response& response) { response.set_content("hello", "text/plain"); });
        routes.Get("/large", [](const httplib::Request&, httplib::Response& response) { response.set_content(kLarge, "text/plain"); });
        routes.Get("/gone", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("no such page", "text/plain");
        });
        routes.Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(request.get_header_value("X-Token") + "|" + request.body, "text/plain");
        });
        routes.Get("/redirect", [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/hello"); });
        routes.Get("/stalled", [this](const httplib::Request&, httplib::Response& response) {
            stalled.wait();
            response.set_content("late", "text/plain");
        });
    } };

private:
    std::vector<std::filesystem::path> m_files;
};

TEST_F(URLSessionTest, LoadsOverHTTPAndCompletesOnceOnTheGivenQueue)
{
    auto queue = DispatchQueue::createSerial("test.completion");
    // Nobody keeps the task: its transfer does.
    auto outcome = start(request(server.url("/hello")), queue).second;
    env.runUntilIdle();
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_TRUE(outcome->onQueue);
    EXPECT_EQ(outcome->result.error, "");
    EXPECT_EQ(outcome->result.data, "hello");
    EXPECT_EQ(outcome->result.statusCode, 200);
    EXPECT_EQ(outcome->result.URL, server.url("/hello"));

    env.advance(NSURLRequest::kDefaultTimeoutInterval * 2);
    EXPECT_EQ(outcome->calls, 1) << "the time-out of a finished task does nothing";
}

TEST_F(URLSessionTest, AnErrorStatusFailsAndKeepsTheBody)
{
    const auto result = load(request(server.url("/gone")));
    EXPECT_EQ(result.error, "HTTP status 404");
    EXPECT_EQ(result.statusCode, 404);
    EXPECT_EQ(result.data, "no such page");
}

TEST_F(URLSessionTest, PostsTheBodyWithTheHeaderFields)
{
    auto post = request(server.url("/echo"));
    post.HTTPMethod = "POST";
    post.HTTPHeaderFields = { { "X-Token", "t0k" } };
    post.HTTPBody = std::string("a\0b", 3);
    const auto result = load(post);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.data, std::string("t0k|a\0b", 7));
}

TEST_F(URLSessionTest, AHeaderFieldThatCouldWriteOthersFailsUnsent)
{
    std::atomic<int> posts = 0;
    LoopbackHTTPServer counting([&posts](httplib::Server& routes) {
        routes.Post("/count", [&posts](const httplib::Request&, httplib::Response&) { ++posts; });
    });
    const std::pair<std::string, std::string> fields[] = {
        { "X-Token", "t0k\r\nX-Admin: yes" },
        { "X-Token", "t0k\nX-Admin: yes" },
        { "X-Token", std::string("t0k\0", 4) },
        { "X-Token\r\nX-Admin", "yes" },
        { "X-Admin: yes\r\nX-Token", "" },
        { "X-Token:", "t0k" },
        { "", "t0k" },
    };
    for (const auto& field : fields) {
        SCOPED_TRACE(field.first + " = " + field.second);
        auto post = request(counting.url("/count"));
        post.HTTPMethod = "POST";
        post.HTTPHeaderFields = { field };
        const auto result = load(post);
        EXPECT_TRUE(result.error.starts_with("refusing the header field")) << result.error;
        EXPECT_EQ(result.error.find("t0k"), std::string::npos) << "a value is never shown";
        EXPECT_EQ(result.statusCode, 0);
    }
    EXPECT_EQ(posts, 0);
}

TEST_F(URLSessionTest, RedirectsGoToHTTPOnlyWhenThePolicyTakesHTTPFromAnyHost)
{
    const auto followed = load(request(server.url("/redirect"), kAnyHTTP));
    EXPECT_EQ(followed.error, "");
    EXPECT_EQ(followed.data, "hello");
    EXPECT_EQ(followed.URL, server.url("/hello"));

    const auto refused = load(request(server.url("/redirect"), kLoopbackHTTP));
    EXPECT_EQ(refused.error, "refusing a redirect to \"" + server.url("/hello") + "\": a redirect may only lead to https");
    EXPECT_EQ(refused.data, "");
}

TEST_F(URLSessionTest, ThePolicyDecidesWhichURLsAreLoaded)
{
    struct Case {
        std::string url;
        URLSchemePolicy policy;
        // Empty: loaded; otherwise the start of the error.
        std::string error;
    };
    const auto hello = server.url("/hello");
    const auto file = writeFile("hello.txt", "hello");
    const auto fifo = writeFile("fifo", "");
    std::filesystem::remove(fifo.substr(7));
    ASSERT_EQ(::mkfifo(fifo.substr(7).c_str(), 0600), 0);
    const Case cases[] = {
        { hello, kAnyHTTP, "" },
        { hello, kLoopbackHTTP, "" },
        { "HTTP://LocalHost:" + hello.substr(hello.rfind(':') + 1), kLoopbackHTTP, "" },
        { file, kLoopbackHTTP, "" },
        { hello, kHTTPSOnly, "refusing plain http from \"127.0.0.1\": use https" },
        { "http://example.invalid/app.js", kLoopbackHTTP, "refusing plain http from \"example.invalid\": hosts other than this machine must use https" },
        { "http://127.0.0.1.example.invalid/app.js", kLoopbackHTTP, "refusing plain http from \"127.0.0.1.example.invalid\"" },
        { "http://[::1]:1/app.js", kLoopbackHTTP, "Failed to connect to ::1 port 1" },
        { "http://127.0.0.2:1/app.js", kLoopbackHTTP, "Failed to connect to 127.0.0.2 port 1" },
        { file, kAnyHTTP, "unsupported URL scheme \"file\"" },
        { "ftp://example.invalid/app.js", kLoopbackHTTP, "unsupported URL scheme \"ftp\"" },
        { "file:///nonexistent/vorn-file", kLoopbackHTTP, "No such file or directory" },
        // Neither blocks its transfer: a FIFO with no writer, a directory.
        { fifo, kLoopbackHTTP, fifo.substr(7) + " is not a regular file" },
        { "file:///tmp", kLoopbackHTTP, "/tmp is not a regular file" },
        { "file:///dev/zero", kLoopbackHTTP, "/dev/zero is not a regular file" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.url);
        const auto result = load(request(testCase.url, testCase.policy));
        if (testCase.error.empty()) {
            EXPECT_EQ(result.error, "");
            EXPECT_EQ(result.data, "hello");
        } else {
            EXPECT_EQ(result.error.rfind(testCase.error, 0), 0u) << result.error;
            EXPECT_EQ(result.data, "");
        }
        EXPECT_EQ(result.statusCode, !testCase.url.starts_with("file") && testCase.error.empty() ? 200 : 0);
    }
}

TEST_F(URLSessionTest, TimesOutOnTheHostClockAndStopsTheTransfer)
{
    auto withTimeout = request(server.url("/stalled"));
    withTimeout.timeoutInterval = 30;
    auto outcome = start(withTimeout).second;
    advanceWhileTransferring(29.999);
    EXPECT_EQ(outcome->calls, 0);
    advanceWhileTransferring(0.001);
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_EQ(outcome->result.error, "timed out after 30 seconds");
    EXPECT_EQ(outcome->result.URL, server.url("/stalled"));

    env.runUntilIdle(); // returns only once the transfer has left its thread, with the server still stalled
    stalled.open();
    env.runUntilIdle();
    EXPECT_EQ(outcome->calls, 1);
}

TEST_F(URLSessionTest, StalledTransfersLeaveTheSharedPoolFree)
{
    // More stalled transfers than the pool has threads.
    std::vector<std::shared_ptr<Outcome>> outcomes;
    for (int i = 0; i < 6; ++i)
        outcomes.push_back(start(request(server.url("/stalled"))).second);

    std::promise<void> ran;
    DispatchQueue::global()->async([&ran] { ran.set_value(); });
    // A bound, so a pool held up by transfers fails here instead of hanging.
    EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);

    stalled.open();
    env.runUntilIdle();
    for (const auto& outcome : outcomes) {
        EXPECT_EQ(outcome->calls, 1);
        EXPECT_EQ(outcome->result.data, "late");
    }
}

TEST_F(URLSessionTest, CancelEndsATaskOnceWhateverItsState)
{
    auto [running, whileRunning] = start(request(server.url("/stalled")));
    running->cancel();
    env.runUntilIdle(); // as above: the transfer stops without the server's help
    EXPECT_EQ(whileRunning->calls, 1);
    EXPECT_EQ(whileRunning->result.error, "cancelled");

    auto [suspended, beforeResume] = make(request(server.url("/hello")));
    suspended->cancel();
    suspended->resume();
    env.runUntilIdle();
    EXPECT_EQ(beforeResume->calls, 1);
    EXPECT_EQ(beforeResume->result.error, "cancelled");

    auto [finished, afterEnd] = start(request(server.url("/hello")));
    env.runUntilIdle();
    finished->cancel();
    running->cancel();
    finished->resume();
    env.runUntilIdle();
    EXPECT_EQ(afterEnd->calls, 1);
    EXPECT_EQ(afterEnd->result.data, "hello");
    EXPECT_EQ(whileRunning->calls, 1);
}

TEST_F(URLSessionTest, ABodyOverTheLimitFails)
{
    struct Case {
        std::string url;
        size_t limit;
        bool fits;
    };
    const auto largeFile = writeFile("large.txt", kLarge);
    const Case cases[] = {
        { server.url("/hello"), 5, true },
        { server.url("/hello"), 4, false },
        { server.url("/large"), kLarge.size() - 1, false },
        { largeFile, kLarge.size(), true },
        { largeFile, kLarge.size() - 1, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.url + " up to " + std::to_string(testCase.limit));
        auto limited = request(testCase.url);
        limited.maximumBodySize = testCase.limit;
        const auto result = load(limited);
        const std::string what = testCase.url.starts_with("file") ? "file" : "response";
        EXPECT_EQ(result.error, testCase.fits ? "" : "the " + what + " is larger than the limit of " + std::to_string(testCase.limit) + " bytes");
        EXPECT_EQ(result.data.size(), testCase.fits ? testCase.limit : 0);
    }
}

} // namespace
