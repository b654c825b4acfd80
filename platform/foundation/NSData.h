#pragma once

#include "platform/foundation/URLSession.h"

#include <optional>
#include <string>

// Data loaded synchronously, as the platform's dataWithContentsOfURL: does.
class NSData {
public:
    // Loads the request through the shared session and waits for the answer,
    // which arrives on the global queue. The calling thread only waits: on the
    // main thread nothing of the main queue runs meanwhile, so no other work
    // of the app starts inside the wait. The request's time-out (host clock)
    // and body limit bound the wait and the data. None when the load fails.
    static std::optional<std::string> dataWithContentsOfURL(NSURLRequest request);
};
