/*
 * Holds a continued activity: a type string fixed at creation and a webpage URL, null until it is
 * set. The constructor is private, so instances come from create.
 */
#pragma once

#include "platform/foundation/URL.h"

#include <memory>
#include <string>

// The value spells out its own name, for comparing against activityType.
inline constexpr const char* NSUserActivityTypeBrowsingWeb = "NSUserActivityTypeBrowsingWeb";

// What the system hands the app for a universal link (and other continued activities).
class NSUserActivity {
public:
    static std::shared_ptr<NSUserActivity> create(std::string activityType);

    const std::string& activityType() const { return m_activityType; }
    std::shared_ptr<NSURL> webpageURL() const { return m_webpageURL; }
    void setWebpageURL(std::shared_ptr<NSURL> url) { m_webpageURL = std::move(url); }

private:
    explicit NSUserActivity(std::string activityType)
        : m_activityType(std::move(activityType))
    {
    }

    std::string m_activityType;
    std::shared_ptr<NSURL> m_webpageURL;
};
