/*
 * Only the overlay blend filter is known; any other name gives null.
 */
#include "platform/graphics/CIFilter.h"

std::shared_ptr<CIFilter> CIFilter::filterWithName(const std::string& name)
{
    if (name != "CIOverlayBlendMode")
        return nullptr;
    return std::make_shared<CIFilter>(name);
}
