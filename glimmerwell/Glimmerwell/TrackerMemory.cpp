#include "glimmerwell/Glimmerwell/TrackerMemory.h"

#include <array>
#include <mutex>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// A freed slot stays poisoned until it is handed out again, so that the
// address sanitizer still catches a tracker used after its release.
#define VORN_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define VORN_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define VORN_POISON(address, size) ((void)(address), (void)(size))
#define VORN_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace {

constexpr std::size_t kLine = 64;
constexpr std::size_t kSlotsPerSlab = 64;
// Trackers are a few cache lines; anything larger goes to the heap.
constexpr std::size_t kLargestSlot = 16 * kLine;

// One size of slot, in whole cache lines so that a tracker's first fields
// share its first line with its counts.
struct SizeClass {
    // Kept apart from the slots, so that a freed slot stays poisoned whole.
    std::vector<void*> freeSlots;
    char* nextUnused = nullptr;
    char* slabEnd = nullptr;
};

struct Slabs {
    std::mutex mutex;
    std::array<SizeClass, kLargestSlot / kLine> classes;
    // Held for good, and reachable for the leak checker.
    std::vector<char*> owned;
};

Slabs& slabs()
{
    // Never destroyed: a tracker may be released after static destruction began.
    static Slabs* shared = new Slabs;
    return *shared;
}

} // namespace

void* TrackerMemory::allocate(std::size_t bytes)
{
    if (bytes == 0 || bytes > kLargestSlot)
        return ::operator new(bytes);
    const std::size_t lines = (bytes + kLine - 1) / kLine;
    Slabs& all = slabs();
    std::lock_guard lock(all.mutex);
    SizeClass& sizeClass = all.classes[lines - 1];
    if (!sizeClass.freeSlots.empty()) {
        void* slot = sizeClass.freeSlots.back();
        sizeClass.freeSlots.pop_back();
        VORN_UNPOISON(slot, lines * kLine);
        return slot;
    }
    if (sizeClass.nextUnused == sizeClass.slabEnd) {
        const std::size_t slabBytes = lines * kLine * kSlotsPerSlab;
        auto* slab = static_cast<char*>(::operator new[](slabBytes, std::align_val_t(kLine)));
        all.owned.push_back(slab);
        // Room for every slot to come back without allocating while it is freed.
        sizeClass.freeSlots.reserve(sizeClass.freeSlots.capacity() + kSlotsPerSlab);
        VORN_POISON(slab, slabBytes);
        sizeClass.nextUnused = slab;
        sizeClass.slabEnd = slab + slabBytes;
    }
    void* slot = sizeClass.nextUnused;
    sizeClass.nextUnused += lines * kLine;
    VORN_UNPOISON(slot, lines * kLine);
    return slot;
}

void TrackerMemory::deallocate(void* slot, std::size_t bytes) noexcept
{
    if (bytes == 0 || bytes > kLargestSlot) {
        ::operator delete(slot);
        return;
    }
    const std::size_t lines = (bytes + kLine - 1) / kLine;
    Slabs& all = slabs();
    std::lock_guard lock(all.mutex);
    SizeClass& sizeClass = all.classes[lines - 1];
    VORN_POISON(slot, lines * kLine);
    sizeClass.freeSlots.push_back(slot);
}
