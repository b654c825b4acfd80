/*
 * Turns tracking on through Glimmer, then registers framework init hooks under one name. Each
 * ComponentView made afterwards gets a tracker, and so does each ScrollComponentView's inner
 * scroll view; trackView makes that one a ScrollTracker because the view is a UIScrollView.
 */
#include "glimmerwell/Glimmerhost/Glimmerhost.h"

#include "framework/ComponentView.h"
#include "framework/ScrollComponentView.h"
#include "glimmerwell/Glimmerwell/Glimmer.h"
#include "glimmerwell/Glimmerwell/ViewTracker.h"
#include "platform/foundation/Dispatch.h"
#include "platform/uikit/UIScrollView.h"

namespace {

const char* const kHookName = "Glimmerhost";

void trackInnerScrollView(const ScrollComponentView& component)
{
    // A component without a scroll view yet gets no inner tracker here.
    if (component.scrollView())
        trackView(component.scrollView(), nullptr, {});
}

} // namespace

void Glimmerhost::ignite()
{
    assertMainThread("Glimmerhost::ignite");
    Glimmer::ignite();
    ComponentView::addInitHook(kHookName, [](const std::shared_ptr<ComponentView>& view) {
        trackView(view, nullptr, {});
        // A component reached by both hooks is tracked again; a repeat trackView only replaces the
        // tracker's conditions and listener with none.
        if (auto component = std::dynamic_pointer_cast<ScrollComponentView>(view))
            trackInnerScrollView(*component);
    });
    ScrollComponentView::addInitHook(kHookName, [](const std::shared_ptr<ScrollComponentView>& component) {
        trackInnerScrollView(*component);
    });
}
