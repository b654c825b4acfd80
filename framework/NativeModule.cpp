/*
 * Resolves a module's JavaScript name and guards exported-method registration, where a duplicate
 * JavaScript name or a method of another class is fatal.
 */
#include "framework/NativeModule.h"

#include "platform/foundation/Fatal.h"

std::string NativeModule::jsName() const
{
    auto declared = moduleName();
    // With moduleName() empty and class "DynamicAppIcon", the name is "DynamicAppIcon".
    return declared.empty() ? m_className : declared;
}

void NativeModule::failForeignMethod(const std::string& nativeName)
{
    fatal("\"" + nativeName + "\" is exported by a module of another class");
}

void NativeModule::addExportedMethod(ExportedMethod method)
{
    // A linear scan over the methods exported so far.
    for (const auto& existing : m_exportedMethods) {
        if (existing.jsName == method.jsName)
            fatal("two exported methods share the JavaScript name \"" + method.jsName + "\"");
    }
    m_exportedMethods.push_back(std::move(method));
}
