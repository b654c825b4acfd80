#pragma once

#include "platform/foundation/Value.h"

#include <memory>

class NSURL;
class UIApplication;

// The first social-login package: its shared application delegate claims the
// URLs of the scheme the settings give it (the login callback).
class SocialLoginDelegate {
public:
    static SocialLoginDelegate& shared();
    bool openURL(UIApplication& application, const std::shared_ptr<NSURL>& url, const Value& options);
};

// The second social-login package: its shared instance takes the URL alone.
class SocialSignIn {
public:
    static SocialSignIn& sharedInstance();
    bool handleURL(const std::shared_ptr<NSURL>& url);
};
