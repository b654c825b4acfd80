/*
 * Writes the message to the error console, prefixed "fatal: ", then aborts.
 */
#include "platform/foundation/Fatal.h"

#include "platform/foundation/Console.h"

#include <cstdlib>

void fatal(const std::string& message)
{
    Console::writeErrorLine("fatal: " + message);
    std::abort();
}
