#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

// Reads files named by callers that must not hang on them: a path may name a
// FIFO or a device, whose open or read would block forever. The file is
// opened without blocking and refused unless it is a regular file. Any
// thread.
class RegularFile {
public:
    // The whole file; nullopt with `error` set when it cannot be opened, is
    // not a regular file, is larger than `maximumBytes` or cannot be read.
    // `keepReading`, when given, is asked between chunks and ends the read
    // with an error once it answers false.
    static std::optional<std::string> contents(const std::string& path, size_t maximumBytes, std::string& error,
        const std::function<bool()>& keepReading = {});
};
