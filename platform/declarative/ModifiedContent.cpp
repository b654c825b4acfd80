#include "platform/declarative/ModifiedContent.h"

#include "platform/uikit/UIView.h"

void ViewModifiers::applyTo(UIView& wrapper) const
{
    wrapper.setAccessibilityElementsHidden(accessibilityHidden);
    wrapper.setClipsToBounds(clipped);
}
