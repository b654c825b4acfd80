#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

// What every fuzz target shares: its input as text, and the check of a
// promise the parser makes beyond "no crash". A broken promise aborts, so
// libFuzzer keeps the input as a finding like any crash.

inline std::string_view fuzzText(const uint8_t* data, size_t size)
{
    return { reinterpret_cast<const char*>(data), size };
}

inline void fuzzCheck(bool holds, const char* promise)
{
    if (holds)
        return;
    std::fprintf(stderr, "Broken promise: %s\n", promise);
    std::abort();
}
