/*
 * Reads and switches the alternate app icon on the main queue and answers through promises with
 * the icon name, or null. A safe switch uses the public setter and settles when the system reports
 * back. An unsafe one calls the application's private setter and resolves at once with the
 * requested name.
 */
#include "Vorn/DynamicAppIcon.h"

#include "framework/ModuleRegistry.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/WeakBind.h"
#include "platform/uikit/UIApplication.h"

VORN_EXPORT_MODULE(DynamicAppIcon);

namespace {

Value nameValue(const std::optional<std::string>& name)
{
    // No name, which stands for the primary icon, becomes a null value.
    return name ? Value(*name) : Value(nullptr);
}

} // namespace

DynamicAppIcon::DynamicAppIcon()
{
    exportMethod("setAppIcon:safe:resolver:rejecter:", &DynamicAppIcon::setAppIcon);
    exportMethod("getAppIcon:rejecter:", &DynamicAppIcon::getAppIcon);
}

void DynamicAppIcon::switchIconDirectly(const std::optional<std::string>& name)
{
    auto application = UIApplication::sharedApplication();
    // Checked before the private setter is looked up, so a system without alternate icons is left
    // untouched.
    if (!application->respondsToSelector("supportsAlternateIcons") || !application->supportsAlternateIcons())
        return;
    static const std::string kSelector = "_setAlternateIconName:completionHandler:";
    auto implementation = application->methodForSelector(kSelector);
    // A system without the private setter has no implementation to call: calling
    // through a missing one would crash the app, so the switch quietly does nothing.
    if (!implementation)
        return;
    // The completion ignores any error, so this path reports nothing back.
    implementation(*application, kSelector, name, [](const std::optional<NSError>&) { });
}

void DynamicAppIcon::setAppIcon(std::optional<std::string> name, bool safe, PromiseResolver resolver)
{
    auto self = std::static_pointer_cast<DynamicAppIcon>(shared_from_this());
    // The block holds the module weakly and does nothing if the module is gone when the main queue
    // runs it.
    DispatchQueue::main()->async(weakBind(self, [name = std::move(name), safe, resolver](DynamicAppIcon& module) {
        auto application = UIApplication::sharedApplication();
        if (!application->supportsAlternateIcons()) {
            resolver.reject("ERROR", "Alternate icons not supported");
            return;
        }
        if (!safe) {
            module.switchIconDirectly(name);
            resolver.resolve(nameValue(name));
            return;
        }
        application->setAlternateIconName(name, [name, resolver](const std::optional<NSError>& error) {
            if (error)
                resolver.reject("ERROR", "Failed to change icon: " + error->localizedDescription);
            else
                resolver.resolve(nameValue(name));
        });
    }));
}

void DynamicAppIcon::getAppIcon(PromiseResolver resolver)
{
    DispatchQueue::main()->async([resolver] {
        resolver.resolve(nameValue(UIApplication::sharedApplication()->alternateIconName()));
    });
}
