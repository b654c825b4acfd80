#pragma once

#include <cstddef>
#include <new>

// Where trackers live: slots of one size, cut from slabs and handed out in
// address order. A scroll walks thousands of trackers, parent before
// children; made one after another, siblings then lie side by side, and the
// walk reads memory in order instead of jumping between pages. Freed slots
// are reused, newest first; slabs stay for the life of the process, so the
// memory held is that of the most trackers alive at once. Any thread.
class TrackerMemory {
public:
    static void* allocate(std::size_t bytes);
    static void deallocate(void* slot, std::size_t bytes) noexcept;
};

// For std::allocate_shared: the tracker and its reference counts in one slot.
template <class T>
struct TrackerAllocator {
    using value_type = T;
    TrackerAllocator() = default;
    template <class U>
    TrackerAllocator(const TrackerAllocator<U>&) noexcept { }
    T* allocate(std::size_t count) { return static_cast<T*>(TrackerMemory::allocate(count * sizeof(T))); }
    void deallocate(T* slot, std::size_t count) noexcept { TrackerMemory::deallocate(slot, count * sizeof(T)); }
    template <class U>
    bool operator==(const TrackerAllocator<U>&) const noexcept { return true; }
};
