#pragma once

#include "platform/foundation/Value.h"

#include <ostream>

// Lets test failures show values as JSON.
inline void PrintTo(const Value& value, std::ostream* out)
{
    *out << value.toJSON();
}
