#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// How a value from outside (JavaScript, a service's answer) appears in an
// error message or a log line: in double quotes, escaped as in a JSON string
// (control characters, line and paragraph separators and bytes that are not
// UTF-8 never start a line of their own), and cut after kQuotedCharacters
// characters, marked by an ellipsis after the closing quote. The work done
// is bounded by the cut, not by the value's length. Any thread.
inline constexpr size_t kQuotedCharacters = 80;

std::string quotedValue(std::string_view text);
