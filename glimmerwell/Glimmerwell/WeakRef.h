#pragma once

#include <cstddef>
#include <functional>
#include <memory>

// A weak reference usable in hashed sets. Two are equal when both referents
// are gone, or both are alive and the same object. The hash follows the
// referent's liveness, so it changes when the referent is freed: remove
// entries by rebuilding the set, not by lookup. Neither comparing nor hashing
// takes a strong reference, so neither can end up freeing the referent.
template <class T>
class WeakRef {
public:
    explicit WeakRef(const std::shared_ptr<T>& value)
        : value(value)
        , m_identity(value.get())
    {
    }

    std::weak_ptr<T> value;

    bool isAlive() const { return !value.expired(); }
    // Whether this refers to `object` and it is alive.
    bool refersTo(const T* object) const { return isAlive() && m_identity == object; }

    bool operator==(const WeakRef& other) const
    {
        const bool alive = isAlive();
        if (alive != other.isAlive())
            return false;
        return !alive || m_identity == other.m_identity;
    }

    size_t hash() const
    {
        constexpr size_t kAbsent = 0x9e3779b97f4a7c15ull;
        constexpr size_t kPresent = 0x7f4a7c159e3779b9ull;
        if (!isAlive())
            return kAbsent;
        return kPresent ^ (std::hash<const T*> {}(m_identity) + 0x9e3779b9 + (kPresent << 6) + (kPresent >> 2));
    }

private:
    const T* m_identity;
};

template <class T>
struct std::hash<WeakRef<T>> {
    size_t operator()(const WeakRef<T>& ref) const { return ref.hash(); }
};
