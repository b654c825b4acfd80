#pragma once

#include <string>

// The iOS version the device reports (Settings::osVersion), read as
// "major[.minor[.patch]]"; missing or unreadable parts count as 0.
struct OperatingSystemVersion {
    int majorVersion = 0;
    int minorVersion = 0;
    int patchVersion = 0;

    static OperatingSystemVersion parse(const std::string& text);
    static OperatingSystemVersion current();
    // Whether the device runs this version or a later one.
    static bool isAtLeast(int majorVersion, int minorVersion = 0, int patchVersion = 0);

    auto operator<=>(const OperatingSystemVersion&) const = default;
};
