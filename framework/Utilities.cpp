/*
 * Formats error messages as printf does, echoes them to standard error and appends them to a
 * mutex-guarded log held in the current environment's shared storage, which loggedNativeErrors
 * copies out; ceilPixelValue snaps point values up to the main screen's pixel grid.
 */
#include "framework/Utilities.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/Environment.h"
#include "platform/uikit/UIScreen.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

struct NativeLog {
    std::mutex mutex;
    std::vector<NativeLogEntry> entries;
};

// The log is looked up through Environment::current() on each call, so it follows whichever
// environment is current at that moment.
NativeLog& nativeLog()
{
    return Environment::current().shared<NativeLog>();
}

std::string formatted(const char* format, va_list arguments)
{
    va_list measuring;
    va_copy(measuring, arguments);
    // vsnprintf consumes a va_list, so the measuring pass uses a copy and `arguments` stays usable
    // for the real write below.
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    // A negative length (a format error) or an empty result both give an empty string.
    if (length <= 0)
        return {};
    // One extra byte for the terminator vsnprintf writes, dropped by the resize: "%d" with 42
    // measures 2, allocates 3 and ends as "42".
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

} // namespace

double ceilPixelValue(double value)
{
    double scale = UIScreen::mainScreen()->scale();
    // A broken screen setting must not turn every size into NaN.
    if (!std::isfinite(scale) || scale <= 0)
        scale = 1;
    // With scale 2, a value of 10.3 gives ceil(20.6) = 21, then 10.5.
    return std::ceil(value * scale) / scale;
}

void logNativeError(const char* file, int line, const char* format, ...)
{
    std::string path(file ? file : "");
    // find_last_of returns npos when there is no slash, and npos + 1 wraps to 0, so a bare file
    // name is kept whole; a null file gives an empty name.
    NativeLogEntry entry { path.substr(path.find_last_of('/') + 1), line, {} };
    va_list arguments;
    va_start(arguments, format);
    entry.message = formatted(format, arguments);
    va_end(arguments);

    Console::writeErrorLine("[error] " + entry.file + ":" + std::to_string(entry.line) + " " + entry.message);
    auto& log = nativeLog();
    // The lock covers only the vector; the console write above happens outside it.
    std::lock_guard lock(log.mutex);
    log.entries.push_back(std::move(entry));
}

std::vector<NativeLogEntry> loggedNativeErrors()
{
    auto& log = nativeLog();
    std::lock_guard lock(log.mutex);
    // Returns a copy taken under the lock, so callers can read it while other threads keep
    // logging.
    return log.entries;
}
