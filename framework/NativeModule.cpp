#include "framework/NativeModule.h"

std::string NativeModule::jsName() const
{
    auto declared = moduleName();
    return declared.empty() ? m_className : declared;
}
