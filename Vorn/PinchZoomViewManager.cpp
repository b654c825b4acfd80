/*
 * Registers the manager; each view request yields a fresh PinchZoomView.
 */
#include "Vorn/PinchZoomViewManager.h"

#include "Vorn/PinchZoomView.h"
#include "framework/ModuleRegistry.h"

VORN_EXPORT_VIEW_MANAGER(PinchZoomViewManager);

std::shared_ptr<UIView> PinchZoomViewManager::view()
{
    return PinchZoomView::create();
}
