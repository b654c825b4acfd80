// The device-identification service's answers: status, transfer error and a JSON body.

#include "fuzz/FuzzCheck.h"
#include "packages/DeviceIdentification.h"
#include "platform/foundation/URLSession.h"
#include "platform/foundation/UTF8.h"

#include <array>

// The first byte picks a status code. The second byte gives a "timed out" transfer error one time
// in four. The remaining bytes are the body.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr std::array kStatusCodes { 0, 200, 204, 299, 301, 401, 403, 404, 500 };
    if (size < 2)
        return 0;
    NSURLSessionResult transfer;
    transfer.statusCode = kStatusCodes[data[0] % kStatusCodes.size()];
    transfer.error = data[1] % 4 == 0 ? "timed out" : "";
    transfer.data = std::string(fuzzText(data + 2, size - 2));

    const auto result = DeviceIdentificationClient::answer(transfer);
    // Any failure, from the transfer or from the body, must come with a non-empty description.
    if (const auto* error = std::get_if<DeviceIdentificationError>(&result)) {
        fuzzCheck(!error->localizedDescription.empty(), "an error says what went wrong");
        return 0;
    }
    const auto& response = std::get<VisitorIdentificationResponse>(result);
    // A response is allowed only when there is no transfer error and the status is 0 or in the 2xx
    // range. Status 0 counts as success here.
    fuzzCheck(transfer.error.empty() && (transfer.statusCode == 0 || transfer.statusCode / 100 == 2), "only a successful transfer gives a request id");
    // The id goes to JavaScript as a string.
    fuzzCheck(!response.requestId.empty() && isValidUTF8(response.requestId, NulBytes::Allowed), "a request id is non-empty UTF-8");
    return 0;
}
