/*
 * Loads images. Null URLs and data URLs are answered on the global queue from the URL text alone,
 * while any other URL becomes a session data task capped by the image size setting. Both paths end
 * in finish, which decodes the bytes and calls the completion with cache type None and finished
 * set. The returned operation wraps the task so cancel can stop the transfer; for a data URL or a
 * null URL it wraps null and cancel does nothing.
 */
#include "packages/WebImageManager.h"

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/URLSession.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace {

std::optional<std::string> decodeBase64(std::string_view text)
{
    // Built once. Every byte outside the alphabet maps to -1 and makes the decoding fail.
    static const std::array<int, 256> kValues = [] {
        std::array<int, 256> values {};
        values.fill(-1);
        const std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (size_t i = 0; i < alphabet.size(); ++i)
            values[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
        return values;
    }();
    // Only trailing '=' padding is dropped. An '=' anywhere else is not in the alphabet and gives
    // nullopt.
    while (!text.empty() && text.back() == '=')
        text.remove_suffix(1);
    std::string decoded;
    decoded.reserve(text.size() * 3 / 4);
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const int value = kValues[static_cast<unsigned char>(c)];
        if (value < 0)
            return std::nullopt;
        // Six bits are added per character, and a byte is emitted whenever eight are waiting. For
        // example, "TWE" (19, 22, 4) gives 0x4D after the second character and 0x61 after the
        // third, that is "Ma". The & 0xff keeps only the newest byte as older bits shift out.
        bits = (bits << 6) | static_cast<uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            decoded.push_back(static_cast<char>((bits >> count) & 0xff));
        }
    }
    return decoded;
}

// The bytes of a data URL: "data:[type][;base64],payload".
std::optional<std::string> dataURLContents(const NSURL& url)
{
    // The header is everything before the first comma. It is lowercased so ";BASE64" also matches.
    // The payload is percent-decoded before any base64 decoding, and a failed percent decoding
    // gives nullopt.
    const std::string& text = url.absoluteString();
    const auto comma = text.find(',');
    if (comma == std::string::npos)
        return std::nullopt;
    std::string header = text.substr(0, comma);
    std::transform(header.begin(), header.end(), header.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto payload = stringByRemovingPercentEncoding(text.substr(comma + 1));
    if (!payload)
        return std::nullopt;
    if (header.ends_with(";base64"))
        return decodeBase64(*payload);
    return payload;
}

bool isDataURL(const NSURL& url)
{
    std::string scheme = url.scheme();
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme == "data";
}

void finish(const WebImageCompletion& completion, const std::shared_ptr<NSURL>& url, std::string data, std::string error)
{
    // Decoding is attempted only when there is no transfer error. The data is passed to the
    // completion either way.
    auto image = error.empty() ? UIImage::imageWithData(data) : nullptr;
    if (!image && error.empty())
        error = "the data is not a picture within the limits";
    completion(std::move(image), data, error, WebImageCacheType::None, true, url);
}

} // namespace

WebImageManager& WebImageManager::sharedManager()
{
    return Environment::current().shared<WebImageManager>();
}

WebImageOperation::WebImageOperation(std::shared_ptr<NSURLSessionDataTask> task)
    : m_task(std::move(task))
{
}

void WebImageOperation::cancel()
{
    if (m_task)
        m_task->cancel();
}

std::shared_ptr<WebImageOperation> WebImageManager::loadImageWithURL(std::shared_ptr<NSURL> url, WebImageOptions, WebImageProgress, WebImageCompletion completion)
{
    if (!completion)
        return nullptr;
    // A null URL also takes this path: with no contents, the completion gets the error "no picture
    // at this URL".
    if (!url || isDataURL(*url)) {
        DispatchQueue::global()->async([url, completion = std::move(completion)] {
            auto data = url ? dataURLContents(*url) : std::nullopt;
            finish(completion, url, data.value_or(std::string()), data ? "" : "no picture at this URL");
        });
        return std::make_shared<WebImageOperation>(nullptr);
    }
    const double maximumBytes = Settings::shared().imageMaximumBytes;
    NSURLRequest request;
    request.URL = url;
    request.policy.fileURLs = URLSchemePolicy::FileURLs::Accepted;
    request.policy.plainHTTP = URLSchemePolicy::PlainHTTP::FromLoopbackOnly;
    // A zero, negative or NaN setting gives 0. std::min with 1e18 keeps the cast within the range
    // of size_t for huge settings.
    request.maximumBodySize = maximumBytes > 0 ? static_cast<size_t>(std::min(maximumBytes, 1e18)) : 0;
    auto task = NSURLSession::sharedSession()->dataTask(std::move(request), DispatchQueue::global(),
        [url, completion = std::move(completion)](NSURLSessionResult result) {
            finish(completion, url, std::move(result.data), std::move(result.error));
        });
    task->resume();
    // The operation keeps the task so that cancel can end this transfer.
    return std::make_shared<WebImageOperation>(std::move(task));
}
