#pragma once

#include "framework/PromiseResolver.h"
#include "framework/ViewManager.h"

class DrawerpadView;

// Registers "DrawerpadView" (module and component) on the main queue, with
// the sheet's props and events and five promise methods that address a
// mounted sheet by tag: present, dismiss, enableRefreshControl,
// disableRefreshControl and refreshFooterHeight. A tag that names no sheet
// view rejects with code "Error".
class DrawerpadViewManager : public ViewManager {
public:
    DrawerpadViewManager();

    std::string moduleName() const override { return "DrawerpadView"; }
    bool requiresMainQueueSetup() const override { return true; }
    std::shared_ptr<DispatchQueue> methodQueue() override;
    std::shared_ptr<UIView> view() override;

    void present(double reactTag, int index, PromiseResolver resolver);
    void dismiss(double reactTag, PromiseResolver resolver);
    void enableRefreshControl(double reactTag, PromiseResolver resolver);
    void disableRefreshControl(double reactTag, PromiseResolver resolver);
    void refreshFooterHeight(double reactTag, PromiseResolver resolver);

private:
    // The sheet view of the tag; null after rejecting the promise.
    std::shared_ptr<DrawerpadView> sheetView(double reactTag, const PromiseResolver& resolver) const;
};
