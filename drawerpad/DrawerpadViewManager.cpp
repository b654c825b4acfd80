/*
 * Exposes DrawerpadView to JavaScript. The constructor maps each prop name to a DrawerpadView
 * setter and each promise method's selector to a member here, and view() makes a fresh sheet view
 * for every mount. Every promise method runs on the main queue and first turns its numeric tag
 * into a sheet view through sheetView; if that lookup already rejected, the method stops. present
 * and dismiss hand the promise to the view to settle later, while the refresh-control and footer
 * methods act at once and resolve straight after.
 */
#include "drawerpad/DrawerpadViewManager.h"

#include "drawerpad/DrawerpadView.h"
#include "framework/Converters.h"
#include "framework/ModuleRegistry.h"
#include "platform/foundation/Dispatch.h"

#include <cmath>
#include <limits>

VORN_EXPORT_VIEW_MANAGER(DrawerpadViewManager);

DrawerpadViewManager::DrawerpadViewManager()
{
    exportViewProp("onMount", &DrawerpadView::setOnMount);
    exportViewProp("onPresent", &DrawerpadView::setOnPresent);
    exportViewProp("onDismiss", &DrawerpadView::setOnDismiss);
    exportViewProp("onSizeChange", &DrawerpadView::setOnSizeChange);
    exportViewProp("scrollableHandle", &DrawerpadView::setScrollableHandle);
    exportViewProp("maxHeight", &DrawerpadView::setMaxHeight);
    exportViewProp("sizes", &DrawerpadView::setSizes);
    exportViewProp("blurTint", &DrawerpadView::setBlurTint);
    exportViewProp("cornerRadius", &DrawerpadView::setCornerRadius);
    exportViewProp("grabber", &DrawerpadView::setGrabber);
    exportViewProp("dismissible", &DrawerpadView::setDismissible);
    exportViewProp("dimmed", &DrawerpadView::setDimmed);
    exportViewProp("dimmedIndex", &DrawerpadView::setDimmedIndex);
    exportViewProp("initialIndex", &DrawerpadView::setInitialIndex);
    exportViewProp("initialIndexAnimated", &DrawerpadView::setInitialIndexAnimated);
    exportViewProp("contentHeight", &DrawerpadView::setContentHeight);
    exportViewProp("footerHeight", &DrawerpadView::setFooterHeight);

    // The selectors end in resolve:reject:, so JavaScript passes only the tag (and index) and gets
    // a promise back; a null tag throws a TypeError before any of these members runs.
    exportMethod("present:index:resolve:reject:", &DrawerpadViewManager::present);
    exportMethod("dismiss:resolve:reject:", &DrawerpadViewManager::dismiss);
    exportMethod("enableRefreshControl:resolve:reject:", &DrawerpadViewManager::enableRefreshControl);
    exportMethod("disableRefreshControl:resolve:reject:", &DrawerpadViewManager::disableRefreshControl);
    exportMethod("refreshFooterHeight:resolve:reject:", &DrawerpadViewManager::refreshFooterHeight);
}

std::shared_ptr<DispatchQueue> DrawerpadViewManager::methodQueue()
{
    // Each method calls into live views, so all of them are queued on the main queue.
    return DispatchQueue::main();
}

std::shared_ptr<UIView> DrawerpadViewManager::view()
{
    return DrawerpadView::create(bridge());
}

std::shared_ptr<DrawerpadView> DrawerpadViewManager::sheetView(double reactTag, const PromiseResolver& resolver) const
{
    std::shared_ptr<DrawerpadView> view;
    // Only a whole number within int range is looked up. 1.5 fails the trunc test, NaN fails
    // because it never equals itself, and Infinity is above the int maximum. 1e6 passes and is
    // looked up as 1000000.
    if (reactTag == std::trunc(reactTag) && reactTag >= std::numeric_limits<int>::min() && reactTag <= std::numeric_limits<int>::max())
        view = std::dynamic_pointer_cast<DrawerpadView>(viewForReactTag(static_cast<int>(reactTag)));
    if (!view)
        resolver.reject("Error", "No DrawerpadView has the tag " + Converters::numberText(reactTag) + ".");
    return view;
}

void DrawerpadViewManager::present(double reactTag, int index, PromiseResolver resolver)
{
    if (auto view = sheetView(reactTag, resolver))
        view->presentSheet(index, Promise::from(resolver), true);
}

void DrawerpadViewManager::dismiss(double reactTag, PromiseResolver resolver)
{
    if (auto view = sheetView(reactTag, resolver))
        view->dismissSheet(Promise::from(resolver));
}

void DrawerpadViewManager::enableRefreshControl(double reactTag, PromiseResolver resolver)
{
    if (auto view = sheetView(reactTag, resolver)) {
        view->enableRefreshControl();
        resolver.resolve();
    }
}

void DrawerpadViewManager::disableRefreshControl(double reactTag, PromiseResolver resolver)
{
    if (auto view = sheetView(reactTag, resolver)) {
        view->disableRefreshControl();
        resolver.resolve();
    }
}

void DrawerpadViewManager::refreshFooterHeight(double reactTag, PromiseResolver resolver)
{
    if (auto view = sheetView(reactTag, resolver)) {
        view->refreshFooterHeight();
        resolver.resolve();
    }
}
