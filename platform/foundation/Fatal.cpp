#include "platform/foundation/Fatal.h"

#include <cstdio>
#include <cstdlib>

void fatal(const std::string& message)
{
    std::fprintf(stderr, "fatal: %s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}
