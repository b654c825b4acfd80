#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

// A cache of shared objects by key. Storing past a limit drops the least
// recently used entries (a lookup or a store uses an entry): past the count
// limit, or past the total cost limit, where each entry costs what it was
// stored with. An entry that alone costs more than the limit is not kept and
// leaves the others be. A limit of 0 is none. Any thread.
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
        return found->second->object;
    }

    void setObject(const Key& key, std::shared_ptr<Object> object, size_t cost = 0)
    {
        std::lock_guard lock(m_mutex);
        if (m_totalCostLimit > 0 && cost > m_totalCostLimit) {
            remove(key);
            return;
        }
        if (auto found = m_index.find(key); found != m_index.end()) {
            m_totalCost -= found->second->cost;
            found->second->object = std::move(object);
            found->second->cost = cost;
            m_recent.splice(m_recent.begin(), m_recent, found->second);
        } else {
            m_recent.push_front({ key, std::move(object), cost });
            m_index.emplace(key, m_recent.begin());
        }
        m_totalCost += cost;
        trim();
    }

    void removeAllObjects()
    {
        std::lock_guard lock(m_mutex);
        m_index.clear();
        m_recent.clear();
        m_totalCost = 0;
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

    size_t totalCostLimit() const
    {
        std::lock_guard lock(m_mutex);
        return m_totalCostLimit;
    }

    void setTotalCostLimit(size_t limit)
    {
        std::lock_guard lock(m_mutex);
        m_totalCostLimit = limit;
        trim();
    }

    size_t count() const
    {
        std::lock_guard lock(m_mutex);
        return m_recent.size();
    }

    // The sum of the costs of the entries kept.
    size_t totalCost() const
    {
        std::lock_guard lock(m_mutex);
        return m_totalCost;
    }

private:
    struct Entry {
        Key key;
        std::shared_ptr<Object> object;
        size_t cost;
    };

    bool overLimit() const
    {
        return (m_countLimit > 0 && m_recent.size() > m_countLimit) || (m_totalCostLimit > 0 && m_totalCost > m_totalCostLimit);
    }

    void trim()
    {
        while (!m_recent.empty() && overLimit())
            remove(m_recent.back().key);
    }

    void remove(const Key& key)
    {
        auto found = m_index.find(key);
        if (found == m_index.end())
            return;
        m_totalCost -= found->second->cost;
        m_recent.erase(found->second);
        m_index.erase(found);
    }

    using Entries = std::list<Entry>;
    mutable std::mutex m_mutex;
    size_t m_countLimit = 0;
    size_t m_totalCostLimit = 0;
    size_t m_totalCost = 0;
    Entries m_recent;
    std::map<Key, typename Entries::iterator> m_index;
};
