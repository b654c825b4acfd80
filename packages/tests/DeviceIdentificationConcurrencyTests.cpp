/*
 * Tests the device-identification client against a loopback HTTP server. The server records what
 * each visitor request sent and answers with the status and body the test sets through reply.
 * start makes a client, drops it at once and asks for an answer on the main queue; identify also
 * runs the environment until idle and expects exactly one completion. The cases cover a good
 * answer and its log, the quoting and cutting of logged values, each bad answer's description, a
 * time-out on the test clock while the server stalls, and requests refused unsent. Each case also
 * checks that the key never shows in an error or in the log.
 */
#include "packages/DeviceIdentification.h"

#include "packages/PackageLog.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/TestEnvironment.h"
#include "platform/foundation/tests/LoopbackHTTPServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <mutex>

namespace {

// Used only to search error descriptions and log entries for a leaked key.
const std::string kKey = "sk_live_4f9a2c";

// What the service was sent; written on the server's thread.
struct Received {
    std::mutex mutex;
    // Counts posts to /v1/visitor only; posts to /stalled are not counted.
    int requests = 0;
    std::string target;
    std::string authorization;
    std::string body;
};

// Shared with the completion through a shared_ptr, so it outlives the dropped client. calls shows
// whether the answer came exactly once.
struct Outcome {
    int calls = 0;
    VisitorIdentificationResult result;
};

class DeviceIdentificationTest : public testing::Test {
protected:
    // Every test starts with the endpoint on the recording route. Cases that need another endpoint
    // overwrite it.
    void SetUp() override { Settings::shared().deviceIdentificationEndpoint = server.url("/v1/visitor"); }
    // Opens the gate so that a handler blocked in /stalled returns before the server, declared
    // after the gate, is destroyed.
    void TearDown() override { stalled.open(); }

    static DeviceIdentificationConfiguration configuration(std::string apiKey = kKey)
    {
        DeviceIdentificationConfiguration configuration;
        configuration.apiKey = std::move(apiKey);
        return configuration;
    }

    // Takes the mutex of received because the handler reads m_status and m_body on the server's
    // thread under that same mutex.
    void reply(int status, std::string body)
    {
        std::lock_guard lock(received.mutex);
        m_status = status;
        m_body = std::move(body);
    }

    // Nobody keeps the client: the request does not need it.
    std::shared_ptr<Outcome> start(DeviceIdentificationConfiguration configuration, std::string linkedId = "user-17", double timeout = 60)
    {
        auto outcome = std::make_shared<Outcome>();
        // The client made here is a temporary that is destroyed at the end of this statement,
        // while its request runs on.
        DeviceIdentificationFactory::client(std::move(configuration))->visitorIdentification({ std::move(linkedId) }, timeout, DispatchQueue::main(), [outcome](VisitorIdentificationResult result) {
            ++outcome->calls;
            outcome->result = std::move(result);
        });
        return outcome;
    }

    std::shared_ptr<Outcome> identify(DeviceIdentificationConfiguration configuration, std::string linkedId = "user-17", double timeout = 60)
    {
        auto outcome = start(std::move(configuration), std::move(linkedId), timeout);
        // Runs queued work and transfers until nothing is pending, so a single completion is
        // expected by then.
        env.runUntilIdle();
        EXPECT_EQ(outcome->calls, 1);
        return outcome;
    }

    static std::string description(const Outcome& outcome)
    {
        const auto* error = std::get_if<DeviceIdentificationError>(&outcome.result);
        return error ? error->localizedDescription : "(a request id)";
    }

    int requestCount()
    {
        std::lock_guard lock(received.mutex);
        return received.requests;
    }

    void expectKeyNeverShown(const Outcome& outcome)
    {
        // A description that quotes a body echoing the key would fail here.
        EXPECT_EQ(description(outcome).find(kKey), std::string::npos);
        for (const auto& entry : PackageLog::shared().entries())
            EXPECT_EQ(entry.find(kKey), std::string::npos) << entry;
    }

    // A stalled transfer keeps its thread busy, and advance() first waits
    // for every queue to go quiet; so time moves here by hand.
    void advanceWhileTransferring(double seconds)
    {
        // saturatingAdd keeps a huge step from overflowing the clock. Releasing the work due by
        // the target and draining the main queue lets a time-out's completion run while the server
        // thread is still blocked.
        const TimePoint target = saturatingAdd(env.clock().now(), durationFromSeconds(seconds));
        env.clock().set(target);
        dispatch::releaseDue(target);
        dispatch::drainMainQueue();
    }

    TestEnvironment env;
    Gate stalled;
    Received received;
    // Both routes run on the server's threads. The first records the request and replies; the
    // second blocks until the gate opens.
    LoopbackHTTPServer server { [this](httplib::Server& routes) {
        routes.Post("/v1/visitor", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(received.mutex);
            ++received.requests;
            received.target = request.target;
            received.authorization = request.get_header_value("Authorization");
            received.body = request.body;
            response.status = m_status;
            response.set_content(m_body, "application/json");
        });
        routes.Post("/stalled", [this](const httplib::Request&, httplib::Response& response) {
            stalled.wait();
            // Only reached after the gate opens, when the client has already given up on the
            // request.
            response.set_content(R"({"requestId": "late"})", "application/json");
        });
    } };

private:
    int m_status = 200;
    // A valid default answer, so tests that do not call reply get a request id.
    std::string m_body = R"({"requestId": "1718000000000.aBcDeF"})";
};

TEST_F(DeviceIdentificationTest, AnswersTheRequestIdAndSendsTheKeyOnlyInTheHeader)
{
    auto extended = configuration();
    extended.integrationInfo = { { "brindlow", "4.2" } };
    extended.responseFormat = DeviceIdentificationConfiguration::ResponseFormat::Extended;
    // The quotes inside the linked id check that it is escaped in the JSON body and quoted in the
    // log.
    auto outcome = identify(extended, "user-\"17\"");

    const auto* response = std::get_if<VisitorIdentificationResponse>(&outcome->result);
    ASSERT_NE(response, nullptr) << description(*outcome);
    EXPECT_EQ(response->requestId, "1718000000000.aBcDeF");
    {
        std::lock_guard lock(received.mutex);
        EXPECT_EQ(received.target, "/v1/visitor");
        EXPECT_EQ(received.authorization, "Bearer " + kKey);
        const auto body = nlohmann::json::parse(received.body);
        EXPECT_EQ(body, nlohmann::json::parse(R"({"linkedId": "user-\"17\"", "region": "global", "extendedResponseFormat": true,
                                                  "integrationInfo": [["brindlow", "4.2"]]})"));
    }
    expectKeyNeverShown(*outcome);
    // Exactly three entries, in order: the factory's, the request's and the answer's.
    EXPECT_EQ(PackageLog::shared().entries(), (std::vector<std::string> {
                                                  "device-identification: client for the global region with 1 integrations, extended response format",
                                                  R"(device-identification: visitor request for linked id "user-\"17\"")",
                                                  "device-identification: request id \"1718000000000.aBcDeF\"",
                                              }));

    // 120 seconds is past the 60-second time-out, so a time-out still pending after the answer
    // would show as a second call.
    env.advance(120);
    EXPECT_EQ(outcome->calls, 1) << "the time-out of an answered request does nothing";
}

TEST_F(DeviceIdentificationTest, ValuesFromOutsideAreLoggedQuotedAndCut)
{
    // The request id holds a newline. The answer passes it on unchanged, while the log entry must
    // show it escaped inside quotes.
    reply(200, R"({"requestId": "x\n[bundle] forged line"})");
    // 1 << 20 is 1048576 characters, far longer than the log keeps.
    auto outcome = identify(configuration(), std::string(1 << 20, 'u'));
    const auto* response = std::get_if<VisitorIdentificationResponse>(&outcome->result);
    ASSERT_NE(response, nullptr) << description(*outcome);
    EXPECT_EQ(response->requestId, "x\n[bundle] forged line") << "answered as the service gave it";

    const auto entries = PackageLog::shared().entries();
    ASSERT_EQ(entries.size(), 3u);
    // The log keeps the first 80 characters inside the quotes and marks the cut with an ellipsis
    // after the closing quote.
    EXPECT_EQ(entries[1], "device-identification: visitor request for linked id \"" + std::string(80, 'u') + "\"…");
    EXPECT_EQ(entries[2], R"(device-identification: request id "x\n[bundle] forged line")");
}

TEST_F(DeviceIdentificationTest, ABadAnswerFailsWithAReadableDescription)
{
    struct Case {
        int status;
        std::string body;
        std::string description;
    };
    // A body echoing the key, so each case can check that body text never reaches the description.
    const std::string withKey = R"({"error": "unknown key )" + kKey + R"("})";
    // Dropping the first character of withKey removes its opening brace, giving a body that is not
    // JSON. An array holding "requestId" checks that only an object's field counts.
    const Case cases[] = {
        { 401, withKey, "The device-identification service did not accept the API key (HTTP status 401)." },
        { 403, withKey, "The device-identification service did not accept the API key (HTTP status 403)." },
        { 404, "", "The device-identification service answered with HTTP status 404." },
        { 503, withKey, "The device-identification service answered with HTTP status 503." },
        { 200, withKey.substr(1), "The device-identification service's answer is not JSON." },
        { 200, "", "The device-identification service's answer is not JSON." },
        { 200, R"({"visitorId": "v-1"})", "The device-identification service's answer holds no request id." },
        { 200, R"({"requestId": 17})", "The device-identification service's answer holds no request id." },
        { 200, R"({"requestId": ""})", "The device-identification service's answer holds no request id." },
        { 200, R"(["requestId"])", "The device-identification service's answer holds no request id." },
        { 200, R"({"requestId": ")" + std::string(64 << 10, 'r') + R"("})",
            "Device identification failed: the response is larger than the limit of 65536 bytes." },
    };
    // The same fixture serves every case, so reply resets the answer each time.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::to_string(testCase.status) + " " + testCase.body.substr(0, 40));
        reply(testCase.status, testCase.body);
        auto outcome = identify(configuration());
        EXPECT_EQ(description(*outcome), testCase.description);
        expectKeyNeverShown(*outcome);
    }
}

TEST_F(DeviceIdentificationTest, TimesOutOnTheHostClockAndAnswersOnce)
{
    // Switches to the route that never answers until the gate opens.
    Settings::shared().deviceIdentificationEndpoint = server.url("/stalled");
    auto outcome = start(configuration());
    // Just under the default 60 seconds: no answer yet.
    advanceWhileTransferring(59.999);
    EXPECT_EQ(outcome->calls, 0);
    // Reaching exactly 60 seconds fires the time-out, and it answers once.
    advanceWhileTransferring(0.001);
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_EQ(description(*outcome), "Device identification failed: timed out after 60 seconds.");

    // This returns while the handler is still blocked, which shows the client stopped the transfer
    // itself.
    env.runUntilIdle(); // the transfer has stopped without the server's help
    stalled.open();
    // Opening the gate lets the late answer go out. It must not produce a second call.
    env.runUntilIdle();
    EXPECT_EQ(outcome->calls, 1);
}

TEST_F(DeviceIdentificationTest, RefusesUnsafeRequestsUnsent)
{
    struct Case {
        std::string name;
        std::string apiKey;
        std::string linkedId;
        double timeout;
        std::string endpoint; // empty: the test server
        std::string description;
    };
    const std::string badKey = "The API key holds a line break or another control character.";
    const std::string badLinkedId = "The linked id holds a line break.";
    const std::string badTimeout = "The time-out of a visitor request must be a positive number of seconds.";
    // Every case is answered without the server being asked; the endpoint cases cover what the
    // session itself refuses.
    const Case cases[] = {
        { "empty key", "", "user-17", 60, "", "Device identification needs an API key." },
        { "CR LF in the key", kKey + "\r\nX-Admin: yes", "user-17", 60, "", badKey },
        { "LF in the key", kKey + "\nX-Admin: yes", "user-17", 60, "", badKey },
        { "NUL in the key", kKey + std::string(1, '\0') + "x", "user-17", 60, "", badKey },
        { "CR in the linked id", kKey, "user-17\rX", 60, "", badLinkedId },
        { "LF in the linked id", kKey, "user-17\n", 60, "", badLinkedId },
        { "no time", kKey, "user-17", 0, "", badTimeout },
        { "negative time", kKey, "user-17", -1, "", badTimeout },
        { "NaN time", kKey, "user-17", std::nan(""), "", badTimeout },
        { "endpoint not a URL", kKey, "user-17", 60, "not a url", "The device-identification endpoint \"not a url\" is not a URL." },
        { "plain http elsewhere", kKey, "user-17", 60, "http://identify.example.invalid/v1/visitor",
            "Device identification failed: refusing plain http from \"identify.example.invalid\": hosts other than this machine must use https." },
        { "another scheme", kKey, "user-17", 60, "ftp://127.0.0.1/v1/visitor", "Device identification failed: unsupported URL scheme \"ftp\"." },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Settings::shared().deviceIdentificationEndpoint = testCase.endpoint.empty() ? server.url("/v1/visitor") : testCase.endpoint;
        auto outcome = identify(configuration(testCase.apiKey), testCase.linkedId, testCase.timeout);
        EXPECT_EQ(description(*outcome), testCase.description);
        expectKeyNeverShown(*outcome);
    }
    // The counter covers all cases, so any request that slipped through would show here.
    EXPECT_EQ(requestCount(), 0);
    // A line break from JavaScript stays inside its own log line.
    for (const auto& entry : PackageLog::shared().entries())
        EXPECT_EQ(entry.find_first_of("\r\n"), std::string::npos) << entry;
}

} // namespace
