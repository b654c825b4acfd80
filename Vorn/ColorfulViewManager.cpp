/*
 * Exports the ColorfulView setters as the props colors, speed and noise, and makes a zero-frame
 * ColorfulView for each requested view.
 */
#include "Vorn/ColorfulViewManager.h"

#include "Vorn/ColorfulView.h"
#include "framework/ModuleRegistry.h"

VORN_EXPORT_VIEW_MANAGER(ColorfulViewManager);

ColorfulViewManager::ColorfulViewManager()
{
    exportViewProp("colors", &ColorfulView::setColors);
    exportViewProp("speed", &ColorfulView::setSpeed);
    exportViewProp("noise", &ColorfulView::setNoise);
}

std::shared_ptr<UIView> ColorfulViewManager::view()
{
    return ColorfulView::create();
}
