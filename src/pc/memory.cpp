// Host memory for the machine's big blocks: anonymous mappings populated when they are made, and
// the same for a block already there (from the C library, in the program's image), through the
// host's advice where it has it.
#include "pc/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>

void* pcMapMemory(size_t bytes) {
    if (bytes == 0) return nullptr;
#ifdef MAP_POPULATE
    const int populate = MAP_POPULATE;
#else
    const int populate = 0;
#endif
    void* block =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | populate, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    return block;
}

void pcUnmapMemory(void* block, size_t bytes) {
    if (block != nullptr) munmap(block, bytes);
}

void pcMapAhead(void* block, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    // Advice covers whole pages: those that lie wholly inside the block.
    auto pageBytes = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    auto from = (reinterpret_cast<uintptr_t>(block) + pageBytes - 1) & ~(pageBytes - 1);
    auto to = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(pageBytes - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
    (void)block;
    (void)bytes;
#endif
}
