#pragma once

#include "platform/foundation/Value.h"

#include <memory>
#include <string>

// The launch attribution package: started once at launch with the app's
// token and name. The token is a credential: it is kept, never printed.
class LaunchAttribution {
public:
    static std::shared_ptr<LaunchAttribution> start(const std::string& appToken, const std::string& appName, const Value& launchOptions);

    const std::string& appName() const { return m_appName; }
    bool hasToken() const { return !m_appToken.empty(); }
    // For tests: the instance the last start made.
    static std::shared_ptr<LaunchAttribution> lastStarted();
    bool tokenEquals(const std::string& token) const { return m_appToken == token; }

private:
    std::string m_appToken;
    std::string m_appName;
    Value m_launchOptions;
};
