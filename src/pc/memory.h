// Host memory for the big blocks the machine works in (a sheet of the virtual printer, a print
// page image, a graphics page): a block's memory pages are mapped at once, which costs the host
// less than a fault at each page's first write.
#pragma once

#include <cstddef>

// A block of `bytes` bytes, all 0, its pages mapped at once. Throws std::bad_alloc when the host
// has none.
void* pcMapMemory(size_t bytes);
// Gives back a block from pcMapMemory, of the size it was asked for.
void pcUnmapMemory(void* block, size_t bytes);

// The allocator for a container of such blocks.
template <typename T> struct PcMappedMemory {
    using value_type = T;
    PcMappedMemory() = default;
    template <typename U> PcMappedMemory(const PcMappedMemory<U>&) {}
    T* allocate(size_t count) { return static_cast<T*>(pcMapMemory(count * sizeof(T))); }
    void deallocate(T* block, size_t count) { pcUnmapMemory(block, count * sizeof(T)); }
    bool operator==(const PcMappedMemory&) const { return true; }
};

// Has the host map the memory pages of a block about to be written all over (fresh memory from
// the C library, a graphics page in the program's image) at once; what the block holds stays as
// it is. Where the host cannot, the pages are mapped at their first writes as usual.
void pcMapAhead(void* block, size_t bytes);
