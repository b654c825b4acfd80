#pragma once

#include <string>

// The one way a programming error ends the program: prints the message to
// standard error and aborts.
[[noreturn]] void fatal(const std::string& message);
