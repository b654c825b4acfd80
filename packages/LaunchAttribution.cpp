/*
 * Starts the launch-attribution package. start builds a new instance holding the token, name and
 * launch options, stores it as the environment's shared Started record under its mutex, and logs
 * the start. lastStarted reads that record under the same mutex. Each start replaces the instance
 * kept by the one before.
 */
#include "packages/LaunchAttribution.h"

#include "packages/PackageLog.h"
#include "platform/foundation/Environment.h"

#include <mutex>

namespace {

// The package keeps the instance it started, as a singleton SDK does.
struct Started {
    // Guards instance, since start and lastStarted may run on different threads.
    std::mutex mutex;
    std::shared_ptr<LaunchAttribution> instance;
};

Started& started()
{
    return Environment::current().shared<Started>();
}

} // namespace

std::shared_ptr<LaunchAttribution> LaunchAttribution::start(const std::string& appToken, const std::string& appName, const Value& launchOptions)
{
    auto instance = std::make_shared<LaunchAttribution>();
    instance->m_appToken = appToken;
    instance->m_appName = appName;
    instance->m_launchOptions = launchOptions;
    {
        std::lock_guard lock(started().mutex);
        started().instance = instance;
    }
    PackageLog::shared().record("launch-attribution",
        "started for app \"" + appName + "\" (" + (appToken.empty() ? "no token set" : "token set") + ")");
    return instance;
}

std::shared_ptr<LaunchAttribution> LaunchAttribution::lastStarted()
{
    std::lock_guard lock(started().mutex);
    return started().instance;
}
