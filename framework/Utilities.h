#pragma once

#include <string>
#include <vector>

// Rounds `value` (in points) up to the main screen's pixel grid:
// ceil(value × scale) ÷ scale. Any thread.
double ceilPixelValue(double value);

// Native logging at the error level: writes "[error] File.cpp:42 message" to
// standard error, the message formatted as printf does, and keeps the entry
// so tests can see what was reported.
#define VORN_LOG_ERROR(...) logNativeError(__FILE__, __LINE__, __VA_ARGS__)

struct NativeLogEntry {
    // The source file's name without its directories.
    std::string file;
    int line = 0;
    std::string message;

    bool operator==(const NativeLogEntry&) const = default;
};

void logNativeError(const char* file, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Everything logged since the test environment was last reset, oldest first.
// Any thread.
std::vector<NativeLogEntry> loggedNativeErrors();
