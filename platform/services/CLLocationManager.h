#pragma once

#include <memory>

enum class CLAccuracyAuthorization {
    FullAccuracy = 0,
    ReducedAccuracy = 1,
};

// The location manager, as far as the app asks it anything: the accuracy the
// user allowed, which comes from the device's settings. Nothing is requested
// of the user. Any thread.
class CLLocationManager {
public:
    static std::shared_ptr<CLLocationManager> create();

    CLAccuracyAuthorization accuracyAuthorization() const;
};
