/*
 * Sets all three modifier values on each call, so a modifier back at its default value is undone
 * on the wrapper too.
 */
#include "platform/declarative/ModifiedContent.h"

#include "platform/quartzcore/CALayer.h"
#include "platform/uikit/UIView.h"

void ViewModifiers::applyTo(UIView& wrapper) const
{
    wrapper.layer()->setBlurRadius(blurRadius);
    wrapper.setAccessibilityElementsHidden(accessibilityHidden);
    wrapper.setClipsToBounds(clipped);
}
