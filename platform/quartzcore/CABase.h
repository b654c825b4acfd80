#pragma once

#include "platform/foundation/Clock.h"

// Seconds of media time, on the injected clock: the time animations begin
// and run on.
inline double CACurrentMediaTime()
{
    return mediaTime();
}
