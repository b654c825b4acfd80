#include "platform/foundation/Console.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace {

void write(std::FILE* stream, std::string_view line)
{
    // Threads may still write while the process exits, so it is never destroyed.
    static auto* mutex = new std::mutex;
    std::string text;
    text.reserve(line.size() + 1);
    text.append(line);
    text.push_back('\n');
    std::lock_guard lock(*mutex);
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

} // namespace

void Console::writeLine(std::string_view line)
{
    write(stdout, line);
}

void Console::writeErrorLine(std::string_view line)
{
    write(stderr, line);
}
