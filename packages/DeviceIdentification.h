#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

class DispatchQueue;
struct NSURLSessionResult;

// The device-identification service's client. A visitor request is a JSON
// POST to the endpoint of the settings:
//
//   Authorization: Bearer <API key>
//   {"linkedId": "...", "region": "global", "extendedResponseFormat": false,
//    "integrationInfo": [["name", "version"], ...]}
//
// and the service answers a JSON object whose "requestId" is a non-empty
// string. The key travels only in that header field (which libcurl does not
// carry to another host on a redirect), only over https or plain http to
// this machine, and appears in no log and no error.

struct DeviceIdentificationConfiguration {
    enum class Region { Global };
    enum class ResponseFormat { Default, Extended };

    std::string apiKey;
    Region region = Region::Global;
    // Name and version of each integration the caller reports.
    std::vector<std::pair<std::string, std::string>> integrationInfo;
    ResponseFormat responseFormat = ResponseFormat::Default;
};

struct DeviceIdentificationMetadata {
    std::string linkedId;
};

struct VisitorIdentificationResponse {
    std::string requestId;
};

struct DeviceIdentificationError {
    std::string localizedDescription;
};

using VisitorIdentificationResult = std::variant<VisitorIdentificationResponse, DeviceIdentificationError>;

class DeviceIdentificationClient {
public:
    using Completion = std::function<void(VisitorIdentificationResult)>;

    class CreateToken {
        friend class DeviceIdentificationFactory;
        explicit CreateToken() = default;
    };

    DeviceIdentificationClient(CreateToken, DeviceIdentificationConfiguration configuration);

    // Any thread. Answers exactly once, on `queue`: with the service's
    // answer, or with an error when the request is refused unsent, the
    // transfer fails, the service answers badly, or `timeoutSeconds` pass on
    // the host clock first. The request does not need the client kept.
    void visitorIdentification(const DeviceIdentificationMetadata& metadata, double timeoutSeconds, std::shared_ptr<DispatchQueue> queue, Completion completion) const;
    // What a finished transfer means: the service's request id, or the error.
    static VisitorIdentificationResult answer(const NSURLSessionResult& result);

private:
    const DeviceIdentificationConfiguration m_configuration;
};

class DeviceIdentificationFactory {
public:
    static std::shared_ptr<DeviceIdentificationClient> client(DeviceIdentificationConfiguration configuration);
};
