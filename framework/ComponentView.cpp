/*
 * Creates base views and keeps the list of init hooks that each ComponentView runs after
 * construction. create() and subclasses both go through adopt(), which calls runInitHooks() on the
 * new view.
 */
#include "framework/ComponentView.h"

#include "platform/foundation/Environment.h"
#include "platform/uikit/HookList.h"

namespace {

HookList<ComponentView::InitHook>& initHooks()
{
    struct Hooks {
        HookList<ComponentView::InitHook> list;
    };
    // The list lives in the current Environment's shared storage, requested through the local
    // Hooks type, rather than in a static.
    return Environment::current().shared<Hooks>().list;
}

} // namespace

std::shared_ptr<ComponentView> ComponentView::create(CGRect frame)
{
    return adopt(new ComponentView(frame));
}

ComponentView::ComponentView(CGRect frame)
    : UIView(frame)
{
}

bool ComponentView::addInitHook(const std::string& name, InitHook hook)
{
    return initHooks().add(name, std::move(hook));
}

void ComponentView::runInitHooks(const std::shared_ptr<ComponentView>& view)
{
    initHooks().run(view);
}
