/*
 * Walks a view tree depth first to find the first view whose nativeID or accessibility identifier
 * equals an id, and writes each visited nativeID to the console.
 */
#include "view-helpers/FindBy.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/Dispatch.h"
#include "platform/uikit/UIView.h"

namespace {

bool matches(const std::string& property, const std::string& id)
{
    // An empty property never matches, so an empty id finds no view.
    return !property.empty() && property == id;
}

} // namespace

std::shared_ptr<UIView> findBy(const std::shared_ptr<UIView>& view, const std::string& id)
{
    assertMainThread("findBy");
    if (!view)
        return nullptr;
    const std::string& nativeID = view->nativeID();
    Console::writeLine("nativeId " + (nativeID.empty() ? std::string("(null)") : nativeID));
    if (matches(nativeID, id) || matches(view->accessibilityIdentifier(), id))
        return view;
    for (const auto& subview : view->subviews()) {
        if (auto found = findBy(subview, id))
            return found;
    }
    return nullptr;
}
