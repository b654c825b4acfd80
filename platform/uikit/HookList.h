#pragma once

#include "platform/foundation/Dispatch.h"

#include <string>
#include <utility>
#include <vector>

// Process-wide hooks that run for every instance of a class, each installed
// at most once per name. Main thread only.
template <class Function>
class HookList {
public:
    bool add(const std::string& name, Function hook)
    {
        assertMainThread("HookList::add");
        for (const auto& entry : m_hooks)
            if (entry.first == name)
                return false;
        m_hooks.emplace_back(name, std::move(hook));
        return true;
    }

    template <class... Args>
    void run(Args&&... args) const
    {
        if (m_hooks.empty())
            return;
        const auto hooks = m_hooks; // a hook may install another
        for (const auto& entry : hooks)
            entry.second(args...);
    }

private:
    std::vector<std::pair<std::string, Function>> m_hooks;
};
