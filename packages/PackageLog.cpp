/*
 * Collects package log entries in order. record formats each entry as "package: what", prints it
 * in brackets and appends it under the mutex; entries returns a copy, and clear empties the list.
 */
#include "packages/PackageLog.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/Environment.h"

PackageLog& PackageLog::shared()
{
    return Environment::current().shared<PackageLog>();
}

void PackageLog::record(const std::string& package, const std::string& what)
{
    auto entry = package + ": " + what;
    // Printing happens before the lock is taken, so with two threads the console order may differ
    // from the order of the stored entries.
    Console::writeLine("[" + entry + "]");
    std::lock_guard lock(m_mutex);
    m_entries.push_back(std::move(entry));
}

std::vector<std::string> PackageLog::entries() const
{
    std::lock_guard lock(m_mutex);
    return m_entries;
}

void PackageLog::clear()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}
