#pragma once

#include "platform/foundation/URL.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class DispatchQueue;

// Which URLs a caller accepts; https always. A redirect may lead to https
// only, or also to http when the policy accepts plain http from any host:
// libcurl checks a redirect's scheme but not its host, so a loopback-only
// policy cannot let one through.
struct URLSchemePolicy {
    enum class FileURLs { Refused, Accepted };
    enum class PlainHTTP { Refused, FromLoopbackOnly, Accepted };

    FileURLs fileURLs = FileURLs::Refused;
    PlainHTTP plainHTTP = PlainHTTP::Refused;
};

struct NSURLRequest {
    static constexpr double kDefaultTimeoutInterval = 60;
    static constexpr size_t kDefaultMaximumBodySize = size_t(64) << 20;

    std::shared_ptr<NSURL> URL;
    URLSchemePolicy policy;
    // Seconds on the host clock from resume() to the completion; infinity for none.
    double timeoutInterval = kDefaultTimeoutInterval;
    size_t maximumBodySize = kDefaultMaximumBodySize;
    // For http and https. A field whose name or value holds a line break or a
    // NUL fails the task unsent: it would let one field write others.
    std::string HTTPMethod = "GET";
    std::vector<std::pair<std::string, std::string>> HTTPHeaderFields;
    // Sent with any method but GET.
    std::string HTTPBody;
};

// How a data task ended. `error` is empty on success; an HTTP status of 400
// or more is an error that still comes with the body.
struct NSURLSessionResult {
    std::string data;
    // 0 for file URLs and when no response arrived.
    long statusCode = 0;
    // Where the request ended up after redirects.
    std::string URL;
    std::string error;
};

// A data task is made suspended; resume() starts its transfer on the global
// queue and its time-out on the host clock. It ends exactly once, with one
// call of its completion on the queue it was given: when the transfer
// finishes, the time-out passes or cancel() is called, whichever comes first.
// A transfer in progress holds its task strongly, so a task nobody keeps
// still completes; a time-out or cancel() stops the transfer at once.
class NSURLSessionDataTask : public std::enable_shared_from_this<NSURLSessionDataTask> {
public:
    using Completion = std::function<void(NSURLSessionResult)>;

    class CreateToken {
        friend class NSURLSession;
        explicit CreateToken() = default;
    };

    NSURLSessionDataTask(CreateToken, NSURLRequest request, std::shared_ptr<DispatchQueue> queue, Completion completion);

    const NSURLRequest& originalRequest() const { return m_request; }
    // Any thread. Starts the task; later calls do nothing.
    void resume();
    // Any thread. Ends the task with a "cancelled" error unless it has ended.
    void cancel();

private:
    enum class State { Suspended, Running, Ended };

    NSURLSessionResult load();
    NSURLSessionResult readFile() const;
    NSURLSessionResult download();
    NSURLSessionResult failure(std::string error) const;
    bool hasEnded() const;
    void finish(NSURLSessionResult result);

    const NSURLRequest m_request;
    const std::shared_ptr<DispatchQueue> m_queue;

    mutable std::mutex m_mutex;
    State m_state = State::Suspended;
    Completion m_completion;
    // Set while a download runs: wakes its transfer loop to notice the end.
    std::function<void()> m_wakeTransfer;
};

class NSURLSession {
public:
    static const std::shared_ptr<NSURLSession>& sharedSession();

    // Any thread. The request needs a URL and a positive time-out.
    std::shared_ptr<NSURLSessionDataTask> dataTask(NSURLRequest request, std::shared_ptr<DispatchQueue> queue, NSURLSessionDataTask::Completion completion);
};
