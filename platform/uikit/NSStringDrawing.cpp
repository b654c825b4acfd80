/*
 * Measures text by laying it out in a container of unbounded size with no line-fragment padding,
 * so no line wraps and nothing is added at the line ends. The used rect's size is the result.
 */
#include "platform/uikit/NSStringDrawing.h"

#include "platform/graphics/NSLayoutManager.h"

#include <limits>

CGSize sizeWithAttributes(std::string_view text, std::shared_ptr<UIFont> font)
{
    if (text.empty())
        return CGSizeZero;
    const double unbounded = std::numeric_limits<double>::max();
    auto container = NSTextContainer::create(CGSizeMake(unbounded, unbounded));
    container->setLineFragmentPadding(0);
    auto layoutManager = NSLayoutManager::create();
    layoutManager->addTextContainer(container);
    layoutManager->setTextStorage(NSTextStorage::create(text, std::move(font)));
    return layoutManager->usedRectForTextContainer(container).size;
}
