/*
 * Runs data tasks that load a URL, from the file system or over the network through libcurl, and
 * delivers the result to a completion on the task's dispatch queue. resume moves a task from
 * Suspended to Running, arms a time-out and sends load to a concurrent transfer queue. load checks
 * the scheme policy, then reads the file or runs the curl transfer. The time-out, cancel and the
 * finished transfer all end the task through finish. Under m_mutex, only the first caller of
 * finish sets Ended and delivers a result, and it wakes a transfer that is still polling so that
 * it stops.
 */
#include "platform/foundation/URLSession.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/Fatal.h"
#include "platform/foundation/RegularFile.h"

#include <curl/curl.h>

#include <arpa/inet.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <sstream>

namespace {

// The longest the transfer loop waits in one poll; a time-out or cancel()
// wakes it sooner.
constexpr int kPollMilliseconds = 1000;

std::string lowercased(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool isLoopbackHost(const std::string& host)
{
    if (lowercased(host) == "localhost" || host == "::1")
        return true;
    in_addr address {};
    return inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

// Returns the reason for a refusal, or nullopt to go ahead. https always goes, and file goes only
// when the policy accepts file URLs. Any scheme other than http is refused. Plain http then
// follows plainHTTP, and under FromLoopbackOnly only loopback hosts pass. The scheme is compared
// lowercased but quoted as written.
std::optional<std::string> refusal(const NSURL& url, const URLSchemePolicy& policy)
{
    const auto scheme = lowercased(url.scheme());
    if (scheme == "https")
        return std::nullopt;
    if (scheme == "file" && policy.fileURLs == URLSchemePolicy::FileURLs::Accepted)
        return std::nullopt;
    if (scheme != "http")
        return "unsupported URL scheme \"" + url.scheme() + "\"";
    const auto refused = "refusing plain http from \"" + url.host() + "\": ";
    switch (policy.plainHTTP) {
    case URLSchemePolicy::PlainHTTP::Accepted:
        return std::nullopt;
    case URLSchemePolicy::PlainHTTP::FromLoopbackOnly:
        if (isLoopbackHost(url.host()))
            return std::nullopt;
        return refused + "hosts other than this machine must use https";
    case URLSchemePolicy::PlainHTTP::Refused:
        break;
    }
    return refused + "use https";
}

std::string tooLarge(size_t limit)
{
    return "the response is larger than the limit of " + std::to_string(limit) + " bytes";
}

// Collects the body for appendBody. limit is the request's maximumBodySize, and overflowed records
// that the limit cut the transfer short.
struct Sink {
    std::string body;
    size_t limit;
    bool overflowed = false;
};

// Compares the chunk with the room left instead of adding to the size, so a huge chunk cannot
// wrap. The body never grows past limit, so the subtraction never goes below zero. Returning 0,
// short of `length`, makes libcurl stop the transfer with a write error, which download then
// reports as the size error.
size_t appendBody(char* data, size_t size, size_t count, void* target)
{
    auto& sink = *static_cast<Sink*>(target);
    const size_t length = size * count;
    if (length > sink.limit - sink.body.size()) {
        sink.overflowed = true;
        return 0;
    }
    sink.body.append(data, length);
    return length;
}

// The three-character std::string keeps the NUL that a plain literal would end at, so CR, LF and
// NUL are all caught.
bool isHeaderText(const std::string& text)
{
    return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

struct EasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiCleanup {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// A transfer blocks its thread until it ends, which a stalled server can
// put off for as long as the request's time-out: transfers get threads of
// their own, so that they never hold up the shared pool's asynchronous tasks.
// Transfers beyond the width wait for one to end.
struct TransferQueue {
    static constexpr int kWidth = 16;
    std::shared_ptr<DispatchQueue> queue = DispatchQueue::createConcurrent("com.vorn.URLSession.transfers", kWidth);
};

} // namespace

NSURLSessionDataTask::NSURLSessionDataTask(CreateToken, NSURLRequest request, std::shared_ptr<DispatchQueue> queue, Completion completion)
    : m_request(std::move(request))
    , m_queue(std::move(queue))
    , m_completion(std::move(completion))
{
}

// Only a Suspended task starts, so a second resume does nothing, and neither does a resume after
// cancel. A finite time-out arms a timer that holds the task weakly, so it does not keep a
// finished, released task alive; an infinite time-out arms none. The transfer closure holds the
// task strongly until load returns.
void NSURLSessionDataTask::resume()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_state != State::Suspended)
            return;
        m_state = State::Running;
    }
    const double timeout = m_request.timeoutInterval;
    if (std::isfinite(timeout)) {
        std::weak_ptr<NSURLSessionDataTask> weakTask = weak_from_this();
        m_queue->after(timeout, [weakTask, timeout] {
            auto task = weakTask.lock();
            if (!task)
                return;
            std::ostringstream error;
            error << "timed out after " << timeout << " seconds";
            task->finish(task->failure(error.str()));
        });
    }
    // Holds the task strongly: a running transfer keeps its task, as a session keeps its running tasks.
    Environment::current().shared<TransferQueue>().queue->async([task = shared_from_this()] {
        // Cancelled while waiting for a transfer slot: nothing to load.
        if (!task->hasEnded())
            task->finish(task->load());
    });
}

// On a running transfer, finish also wakes its poll. A task still waiting for a transfer slot
// skips load.
void NSURLSessionDataTask::cancel()
{
    finish(failure("cancelled"));
}

NSURLSessionResult NSURLSessionDataTask::load()
{
    // The policy is checked before either loader, so a URL it refuses reaches neither the file
    // system nor the network.
    if (auto refused = refusal(*m_request.URL, m_request.policy))
        return failure(*refused);
    if (m_request.URL->isFileURL())
        return readFile();
    return download();
}

NSURLSessionResult NSURLSessionDataTask::readFile() const
{
    std::string error;
    // Hands the read a callback that is true while the task has not ended. A file result carries
    // status 0.
    auto data = RegularFile::contents(m_request.URL->path(), m_request.maximumBodySize, error, [this] { return !hasEnded(); });
    if (!data)
        return failure(error);
    return { std::move(*data), 0, m_request.URL->absoluteString(), {} };
}

NSURLSessionResult NSURLSessionDataTask::download()
{
    // The static local runs curl_global_init once, on the first download, and keeps its result for
    // every later call.
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (initialised != CURLE_OK)
        return failure(curl_easy_strerror(initialised));
    std::unique_ptr<CURLM, MultiCleanup> multi(curl_multi_init());
    std::unique_ptr<CURL, EasyCleanup> easy(curl_easy_init());
    if (!multi || !easy)
        return failure("cannot start a download");
    std::unique_ptr<curl_slist, ListCleanup> headerFields;
    for (const auto& [name, value] : m_request.HTTPHeaderFields) {
        // Every field is checked before the request is sent. An empty name, a colon in the name,
        // or a line break or NUL in either could not be written as one header line, and any such
        // field fails the whole request.
        if (name.empty() || name.find(':') != std::string::npos || !isHeaderText(name) || !isHeaderText(value))
            return failure("refusing the header field \"" + (isHeaderText(name) ? name : std::string("(unprintable)")) + "\": a field name is a word without a colon, and neither name nor value may hold a line break");
        // "Name;" is how libcurl sends a field with an empty value.
        curl_slist* list = curl_slist_append(headerFields.get(), (value.empty() ? name + ";" : name + ": " + value).c_str());
        if (!list)
            return failure("cannot start a download");
        // curl_slist_append returns the list's head, which after the first append is the old head.
        // reset alone would free the list that is still in use, so the pointer is released first.
        headerFields.release(); // now the head of `list`
        headerFields.reset(list);
    }

    Sink sink { {}, m_request.maximumBodySize };
    char errorText[CURL_ERROR_SIZE] = {};
    // Redirects may use http only when the policy accepts plain http without condition, so under
    // FromLoopbackOnly a redirect cannot lead to an http host, loopback or not.
    const bool redirectsMayUseHTTP = m_request.policy.plainHTTP == URLSchemePolicy::PlainHTTP::Accepted;
    const char* redirectSchemes = redirectsMayUseHTTP ? "http or https" : "https";
    curl_easy_setopt(easy.get(), CURLOPT_URL, m_request.URL->absoluteString().c_str());
    curl_easy_setopt(easy.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_REDIR_PROTOCOLS_STR, redirectsMayUseHTTP ? "http,https" : "https");
    // No signals: transfers run on threads of a threaded process.
    curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(easy.get(), CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headerFields.get());
    // Any method but GET sends HTTPBody. Its size is given explicitly, so bytes after a NUL are
    // also sent.
    if (m_request.HTTPMethod != "GET") {
        curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_request.HTTPBody.size()));
        curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, m_request.HTTPBody.data());
        // A custom method would also be used for the requests of redirects, so POST is left to libcurl.
        if (m_request.HTTPMethod != "POST")
            curl_easy_setopt(easy.get(), CURLOPT_CUSTOMREQUEST, m_request.HTTPMethod.c_str());
    }
    curl_multi_add_handle(multi.get(), easy.get());
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex so that finish, on another thread, can wake curl_multi_poll, and the
        // loop then sees the end without waiting out the poll. It is cleared before multi is
        // destroyed, so a later finish never touches the handle.
        m_wakeTransfer = [multi = multi.get()] { curl_multi_wakeup(multi); };
    }
    int running = 1;
    CURLMcode multiCode = CURLM_OK;
    // Each turn advances the transfer, then waits up to a second for activity. The loop also stops
    // on a multi error, or once the task has ended, which leaves the transfer unfinished.
    while (running && multiCode == CURLM_OK && !hasEnded()) {
        multiCode = curl_multi_perform(multi.get(), &running);
        if (running && multiCode == CURLM_OK)
            multiCode = curl_multi_poll(multi.get(), nullptr, 0, kPollMilliseconds, nullptr);
    }
    {
        std::lock_guard lock(m_mutex);
        m_wakeTransfer = nullptr;
    }
    CURLcode code = CURLE_OK;
    int remaining = 0;
    // With one handle, the DONE message carries the transfer's result. When the loop stopped early
    // there is no such message, and code stays CURLE_OK.
    while (auto* message = curl_multi_info_read(multi.get(), &remaining)) {
        if (message->msg == CURLMSG_DONE)
            code = message->data.result;
    }
    curl_multi_remove_handle(multi.get(), easy.get());

    // Status and final URL are read even after a failure. The status stays 0 when no response
    // came, and the final URL is the last one that redirects reached.
    long status = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    const char* finalURL = nullptr;
    curl_easy_getinfo(easy.get(), CURLINFO_EFFECTIVE_URL, &finalURL);
    NSURLSessionResult result { {}, status, finalURL ? finalURL : m_request.URL->absoluteString(), {} };
    // The first match decides the error: a multi error, then the size limit, then a refused
    // redirect, then any other curl error, whose detailed text is preferred. If the task ended
    // mid-transfer, the partial body becomes data, but finish has already run, so this result is
    // never delivered.
    if (multiCode != CURLM_OK)
        result.error = curl_multi_strerror(multiCode);
    else if (sink.overflowed)
        result.error = tooLarge(sink.limit);
    else if (code == CURLE_UNSUPPORTED_PROTOCOL) // the request's own scheme passed the policy: a redirect's did not
        result.error = "refusing a redirect to \"" + result.URL + "\": a redirect may only lead to " + redirectSchemes;
    else if (code != CURLE_OK)
        result.error = errorText[0] ? errorText : curl_easy_strerror(code);
    else
        result.data = std::move(sink.body);
    // A status of 400 or more sets an error only when no other error is set, and the body stays in
    // data, so callers get both.
    if (result.error.empty() && status >= 400)
        result.error = "HTTP status " + std::to_string(status);
    return result;
}

NSURLSessionResult NSURLSessionDataTask::failure(std::string error) const
{
    return { {}, 0, m_request.URL->absoluteString(), std::move(error) };
}

bool NSURLSessionDataTask::hasEnded() const
{
    std::lock_guard lock(m_mutex);
    return m_state == State::Ended;
}

// Under the lock, only the first caller finds the task not yet ended. It sets Ended, takes the
// completion and wakes a polling transfer, and every later call returns at once. The completion is
// posted to the task's queue only after the lock is released.
void NSURLSessionDataTask::finish(NSURLSessionResult result)
{
    Completion completion;
    {
        std::lock_guard lock(m_mutex);
        if (m_state == State::Ended)
            return;
        m_state = State::Ended;
        completion = std::move(m_completion);
        if (m_wakeTransfer)
            m_wakeTransfer();
    }
    m_queue->async([completion = std::move(completion), result = std::move(result)]() mutable { completion(std::move(result)); });
}

const std::shared_ptr<NSURLSession>& NSURLSession::sharedSession()
{
    struct Shared {
        std::shared_ptr<NSURLSession> session = std::make_shared<NSURLSession>();
    };
    return Environment::current().shared<Shared>().session;
}

// A missing URL or a time-out that is not positive is fatal. The negated comparison also catches
// NaN. An infinite time-out passes and arms no timer.
std::shared_ptr<NSURLSessionDataTask> NSURLSession::dataTask(NSURLRequest request, std::shared_ptr<DispatchQueue> queue, NSURLSessionDataTask::Completion completion)
{
    if (!request.URL)
        fatal("NSURLSession::dataTask needs a request with a URL");
    if (!(request.timeoutInterval > 0))
        fatal("NSURLSession::dataTask needs a positive time-out");
    return std::make_shared<NSURLSessionDataTask>(NSURLSessionDataTask::CreateToken(), std::move(request), std::move(queue), std::move(completion));
}
