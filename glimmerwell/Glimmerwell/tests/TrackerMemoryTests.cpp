#include "glimmerwell/Glimmerwell/TrackerMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace {

// Trackers made one after another lie side by side, on cache-line
// boundaries, whatever their size, and a freed slot serves the next one.
TEST(TrackerMemory, SlotsMadeInTurnLieSideBySideAndFreedOnesAreReused)
{
    // Sizes no tracker has, so that slots the other tests freed do not come first.
    for (const std::size_t bytes : { std::size_t(1), std::size_t(150), std::size_t(1024) }) {
        SCOPED_TRACE(bytes);
        const std::size_t stride = (bytes + 63) / 64 * 64;
        std::vector<char*> slots;
        for (int i = 0; i < 200; ++i)
            slots.push_back(static_cast<char*>(TrackerMemory::allocate(bytes)));
        std::set<char*> distinct(slots.begin(), slots.end());
        EXPECT_EQ(distinct.size(), slots.size());
        size_t adjacent = 0;
        for (size_t i = 0; i < slots.size(); ++i) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(slots[i]) % 64, 0u);
            slots[i][0] = 1;
            slots[i][bytes - 1] = 1;
            adjacent += i > 0 && slots[i] == slots[i - 1] + stride;
        }
        EXPECT_GE(adjacent, slots.size() - 1 - slots.size() / 64) << "only a new slab breaks the run";

        TrackerMemory::deallocate(slots[7], bytes);
        EXPECT_EQ(TrackerMemory::allocate(bytes), slots[7]);
        for (char* slot : slots)
            TrackerMemory::deallocate(slot, bytes);
    }
    // Beyond the slots' sizes, the heap serves.
    void* large = TrackerMemory::allocate(100000);
    static_cast<char*>(large)[99999] = 1;
    TrackerMemory::deallocate(large, 100000);
}

} // namespace
