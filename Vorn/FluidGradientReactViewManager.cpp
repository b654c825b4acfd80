/*
 * Registers the manager through the export macro, maps the three props onto the view's setters and
 * makes a fresh FluidGradientReactView with a zero frame on each view() call.
 */
#include "Vorn/FluidGradientReactViewManager.h"

#include "Vorn/FluidGradientReactView.h"
#include "framework/ModuleRegistry.h"

VORN_EXPORT_VIEW_MANAGER(FluidGradientReactViewManager);

FluidGradientReactViewManager::FluidGradientReactViewManager()
{
    exportViewProp("blobs", &FluidGradientReactView::setBlobs);
    exportViewProp("highlights", &FluidGradientReactView::setHighlights);
    exportViewProp("isActive", &FluidGradientReactView::setIsActive);
}

std::shared_ptr<UIView> FluidGradientReactViewManager::view()
{
    return FluidGradientReactView::create();
}
