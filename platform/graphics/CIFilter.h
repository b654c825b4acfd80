#pragma once

#include <memory>
#include <string>

// A Core Image filter found by name. Only the filters layers composite with
// are known: "CIOverlayBlendMode". Any thread.
class CIFilter {
public:
    // Null for a name the system does not know.
    static std::shared_ptr<CIFilter> filterWithName(const std::string& name);

    const std::string& name() const { return m_name; }

    explicit CIFilter(std::string name)
        : m_name(std::move(name))
    {
    }

private:
    std::string m_name;
};
