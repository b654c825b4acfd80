#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

// A cache of shared objects by key. With a count limit, storing past it drops
// the least recently used entries (a lookup or a store uses an entry); 0 is
// no limit. Any thread.
template <class Key, class Object>
class NSCache {
public:
    std::shared_ptr<Object> objectForKey(const Key& key)
    {
        std::lock_guard lock(m_mutex);
        auto found = m_index.find(key);
        if (found == m_index.end())
            return nullptr;
        m_recent.splice(m_recent.begin(), m_recent, found->second);
        return found->second->second;
    }

    void setObject(const Key& key, std::shared_ptr<Object> object)
    {
        std::lock_guard lock(m_mutex);
        if (auto found = m_index.find(key); found != m_index.end()) {
            found->second->second = std::move(object);
            m_recent.splice(m_recent.begin(), m_recent, found->second);
            return;
        }
        m_recent.emplace_front(key, std::move(object));
        m_index.emplace(key, m_recent.begin());
        trim();
    }

    void removeAllObjects()
    {
        std::lock_guard lock(m_mutex);
        m_index.clear();
        m_recent.clear();
    }

    size_t countLimit() const
    {
        std::lock_guard lock(m_mutex);
        return m_countLimit;
    }

    void setCountLimit(size_t limit)
    {
        std::lock_guard lock(m_mutex);
        m_countLimit = limit;
        trim();
    }

    size_t count() const
    {
        std::lock_guard lock(m_mutex);
        return m_recent.size();
    }

private:
    void trim()
    {
        while (m_countLimit > 0 && m_recent.size() > m_countLimit) {
            m_index.erase(m_recent.back().first);
            m_recent.pop_back();
        }
    }

    using Entries = std::list<std::pair<Key, std::shared_ptr<Object>>>;
    mutable std::mutex m_mutex;
    size_t m_countLimit = 0;
    Entries m_recent;
    std::map<Key, typename Entries::iterator> m_index;
};
