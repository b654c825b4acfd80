#pragma once

#include <memory>

class NSURL;

// The over-the-air update service's client. It knows where the current
// bundle is: the bundle URL of the settings, or the sample bundle kept with
// the sources. A setting that is not a URL yields no URL.
class UpdateClient {
public:
    static std::shared_ptr<NSURL> bundleURL();
};
