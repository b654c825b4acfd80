/*
 * Exposes the trackable view to JavaScript: the constructor binds each prop name to the view's
 * setter, and view() makes a new view for every mount.
 */
#include "Vorn/TrackableViewManager.h"

#include "Vorn/TrackableView.h"
#include "framework/ModuleRegistry.h"

VORN_EXPORT_VIEW_MANAGER(TrackableViewManager);

TrackableViewManager::TrackableViewManager()
{
    exportViewProp("onStarted", &TrackableView::setOnStarted);
    exportViewProp("onEnded", &TrackableView::setOnEnded);
    exportViewProp("immediate", &TrackableView::setImmediate);
    exportViewProp("minPercentage", &TrackableView::setMinPercentage);
    exportViewProp("visibleDuration", &TrackableView::setVisibleDuration);
}

std::shared_ptr<UIView> TrackableViewManager::view()
{
    return TrackableView::create();
}
