/*
 * Asks the device-identification service for a visitor's request id and turns the outcome into a
 * request id or an error. visitorIdentification first runs refusal and then checks the endpoint
 * URL. A refused request is answered on the caller's queue without any transfer. Otherwise the
 * request body is built by body and sent as a POST through the shared URL session, whose
 * completion runs answer and record on that same queue. Both refused and loaded outcomes go
 * through record, so the package log gets one line per answer, and
 * DeviceIdentificationFactory::client, the friend that can make a CreateToken, logs the
 * configuration before building the client.
 */
#include "packages/DeviceIdentification.h"

#include "packages/PackageLog.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/QuotedValue.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/URLSession.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>

namespace {

constexpr const char* kPackage = "device-identification";
// A request id and a little more; anything longer is not an answer of the service.
constexpr size_t kMaximumAnswerSize = 64 << 10;

bool hasControlCharacter(const std::string& text)
{
    // Bytes below 0x20 and DEL count as control characters. The cast to unsigned char keeps bytes
    // of 0x80 and up, as in UTF-8 sequences, from reading as negative and being refused.
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

bool hasLineBreak(const std::string& text)
{
    // Only CR and LF are looked for here. Other control characters in the linked id are allowed,
    // since it travels in the JSON body, not in a header field.
    return text.find_first_of("\r\n") != std::string::npos;
}

// Returns the first reason to refuse the request unsent, in the order checked below, or nullopt
// when it may be sent. The endpoint is checked afterwards by the caller, so a configuration
// problem is the one reported when both are wrong.
std::optional<std::string> refusal(const DeviceIdentificationConfiguration& configuration, const DeviceIdentificationMetadata& metadata, double timeoutSeconds)
{
    if (configuration.apiKey.empty())
        return "Device identification needs an API key.";
    // The key goes into a header field, where a line break would start a field of its own.
    if (hasControlCharacter(configuration.apiKey))
        return "The API key holds a line break or another control character.";
    if (hasLineBreak(metadata.linkedId))
        return "The linked id holds a line break.";
    // The test is written as a negation so that NaN, for which every comparison is false, is
    // refused along with zero and negative values.
    if (!(timeoutSeconds > 0))
        return "The time-out of a visitor request must be a positive number of seconds.";
    return std::nullopt;
}

std::string body(const DeviceIdentificationConfiguration& configuration, const DeviceIdentificationMetadata& metadata)
{
    // Each integration becomes a two-element array: a name "x" with version "1.0" gives
    // ["x","1.0"]. With no integrations the field is an empty array rather than null.
    nlohmann::json integrationInfo = nlohmann::json::array();
    for (const auto& [name, version] : configuration.integrationInfo)
        integrationInfo.push_back({ name, version });
    const nlohmann::json request = {
        { "linkedId", metadata.linkedId },
        { "region", "global" },
        { "extendedResponseFormat", configuration.responseFormat == DeviceIdentificationConfiguration::ResponseFormat::Extended },
        { "integrationInfo", integrationInfo },
    };
    // Replaces bytes that are not UTF-8 instead of throwing.
    return request.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

// The status is judged before anything else, so the body of a 401, 403 or other non-2xx answer is
// never parsed or quoted in the error. For example, a 503 whose body echoes the key gives only
// "answered with HTTP status 503". A status of 0 skips both status checks and falls through to the
// transfer error.
VisitorIdentificationResult DeviceIdentificationClient::answer(const NSURLSessionResult& result)
{
    if (result.statusCode == 401 || result.statusCode == 403)
        return DeviceIdentificationError { "The device-identification service did not accept the API key (HTTP status " + std::to_string(result.statusCode) + ")." };
    if (result.statusCode != 0 && (result.statusCode < 200 || result.statusCode > 299))
        return DeviceIdentificationError { "The device-identification service answered with HTTP status " + std::to_string(result.statusCode) + "." };
    if (!result.error.empty())
        return DeviceIdentificationError { "Device identification failed: " + result.error + "." };
    // Parsing with exceptions turned off yields a discarded value on bad input instead of
    // throwing.
    const auto json = nlohmann::json::parse(result.data, nullptr, false);
    if (json.is_discarded())
        return DeviceIdentificationError { "The device-identification service's answer is not JSON." };
    // Arrays and scalars are treated like an object without the field. For example, ["requestId"]
    // reports no request id.
    const auto requestId = json.is_object() ? json.find("requestId") : json.end();
    if (requestId == json.end() || !requestId->is_string() || requestId->get_ref<const std::string&>().empty())
        return DeviceIdentificationError { "The device-identification service's answer holds no request id." };
    return VisitorIdentificationResponse { requestId->get<std::string>() };
}

namespace {

void record(const VisitorIdentificationResult& result)
{
    if (const auto* response = std::get_if<VisitorIdentificationResponse>(&result))
        PackageLog::shared().record(kPackage, "request id " + quotedValue(response->requestId));
    else
        PackageLog::shared().record(kPackage, "failed: " + std::get<DeviceIdentificationError>(result).localizedDescription);
}

} // namespace

DeviceIdentificationClient::DeviceIdentificationClient(CreateToken, DeviceIdentificationConfiguration configuration)
    : m_configuration(std::move(configuration))
{
}

void DeviceIdentificationClient::visitorIdentification(const DeviceIdentificationMetadata& metadata, double timeoutSeconds, std::shared_ptr<DispatchQueue> queue, Completion completion) const
{
    PackageLog::shared().record(kPackage, "visitor request for linked id " + quotedValue(metadata.linkedId));
    const auto& endpoint = Settings::shared().deviceIdentificationEndpoint;
    // The URL is parsed even when refused, but its failure is only reported when refusal found
    // nothing.
    auto refused = refusal(m_configuration, metadata, timeoutSeconds);
    NSURLRequest request;
    request.URL = NSURL::URLWithString(endpoint);
    if (!refused && !request.URL)
        refused = "The device-identification endpoint " + quotedValue(endpoint) + " is not a URL.";
    if (refused) {
        VisitorIdentificationResult result = DeviceIdentificationError { *refused };
        record(result);
        // A refusal is still delivered through the queue, never inside this call, so callers see
        // the same asynchronous answer as after a transfer.
        queue->async([completion = std::move(completion), result = std::move(result)] { completion(result); });
        return;
    }

    // Plain http is allowed only to this machine. The session's refusal of other hosts or schemes
    // comes back as result.error and reaches answer like any failed transfer.
    request.policy.plainHTTP = URLSchemePolicy::PlainHTTP::FromLoopbackOnly;
    request.timeoutInterval = timeoutSeconds;
    // An answer over kMaximumAnswerSize ends the transfer with the session's error rather than
    // being read in full.
    request.maximumBodySize = kMaximumAnswerSize;
    request.HTTPMethod = "POST";
    request.HTTPHeaderFields = {
        { "Authorization", "Bearer " + m_configuration.apiKey },
        { "Content-Type", "application/json" },
        { "Accept", "application/json" },
    };
    request.HTTPBody = body(m_configuration, metadata);
    // The callback captures only the completion, not this, so the client may be destroyed while
    // the request is in flight.
    auto task = NSURLSession::sharedSession()->dataTask(std::move(request), queue, [completion = std::move(completion)](NSURLSessionResult loaded) {
        const auto result = DeviceIdentificationClient::answer(loaded);
        record(result);
        completion(result);
    });
    task->resume();
}

std::shared_ptr<DeviceIdentificationClient> DeviceIdentificationFactory::client(DeviceIdentificationConfiguration configuration)
{
    // Only the integration count and response format are logged, never the key or the integration
    // names.
    const bool extended = configuration.responseFormat == DeviceIdentificationConfiguration::ResponseFormat::Extended;
    PackageLog::shared().record(kPackage,
        "client for the global region with " + std::to_string(configuration.integrationInfo.size()) + " integrations, "
            + (extended ? "extended" : "default") + " response format");
    return std::make_shared<DeviceIdentificationClient>(DeviceIdentificationClient::CreateToken(), std::move(configuration));
}
