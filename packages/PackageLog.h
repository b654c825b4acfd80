#pragma once

#include <mutex>
#include <string>
#include <vector>

// What the package stand-ins were told, in order. Each entry is also printed
// as it happens, so a run of the app shows its launch.
class PackageLog {
public:
    static PackageLog& shared();

    void record(const std::string& package, const std::string& what);
    std::vector<std::string> entries() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_entries;
};
