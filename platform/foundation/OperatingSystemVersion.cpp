#include "platform/foundation/OperatingSystemVersion.h"

#include "platform/foundation/Settings.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr int kLargestPart = 1000000;

} // namespace

OperatingSystemVersion OperatingSystemVersion::parse(const std::string& text)
{
    int parts[3] = { 0, 0, 0 };
    size_t position = 0;
    for (int& part : parts) {
        if (position >= text.size() || !std::isdigit(static_cast<unsigned char>(text[position])))
            break;
        // Capped so that an absurdly long number cannot overflow.
        for (; position < text.size() && std::isdigit(static_cast<unsigned char>(text[position])); ++position)
            part = std::min(part * 10 + (text[position] - '0'), kLargestPart);
        if (position < text.size() && text[position] == '.')
            ++position;
        else
            break;
    }
    return { parts[0], parts[1], parts[2] };
}

OperatingSystemVersion OperatingSystemVersion::current()
{
    return parse(Settings::shared().osVersion);
}

bool OperatingSystemVersion::isAtLeast(int majorVersion, int minorVersion, int patchVersion)
{
    // The defaulted comparison orders by major, then minor, then patch.
    return current() >= OperatingSystemVersion { majorVersion, minorVersion, patchVersion };
}
