/*
 * Reports the location accuracy the user allowed. It reads the device's reducedLocationAccuracy
 * setting on every call rather than storing it.
 */
#include "platform/services/CLLocationManager.h"

#include "platform/foundation/Settings.h"

std::shared_ptr<CLLocationManager> CLLocationManager::create()
{
    return std::make_shared<CLLocationManager>();
}

CLAccuracyAuthorization CLLocationManager::accuracyAuthorization() const
{
    return Settings::shared().reducedLocationAccuracy ? CLAccuracyAuthorization::ReducedAccuracy : CLAccuracyAuthorization::FullAccuracy;
}
