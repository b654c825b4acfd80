/*
 * Makes containers only through create, the one way past the private constructor.
 */
#include "platform/graphics/NSTextContainer.h"

std::shared_ptr<NSTextContainer> NSTextContainer::create(CGSize size)
{
    return std::shared_ptr<NSTextContainer>(new NSTextContainer(size));
}
