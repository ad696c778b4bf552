// Host memory for the big blocks of printing: a mapped block comes all 0 and takes writes to its
// last byte, a container on it copies and compares as any other, and mapping a block's pages
// ahead leaves what it holds as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pc/memory.h"

namespace {

TEST(PcMemoryTest, AMappedBlockIsAllZeroAndWholly) {
    for (size_t bytes : {size_t{1}, size_t{4096}, size_t{546 * 1024 + 3}}) {
        auto* block = static_cast<uint8_t*>(pcMapMemory(bytes));
        ASSERT_NE(block, nullptr);
        size_t nonzero = 0;
        for (size_t i = 0; i < bytes; ++i) nonzero += block[i] != 0;
        EXPECT_EQ(nonzero, 0u) << bytes;
        block[bytes - 1] = 0xA5;
        EXPECT_EQ(block[bytes - 1], 0xA5);
        pcUnmapMemory(block, bytes);
    }
    EXPECT_EQ(pcMapMemory(0), nullptr);

    std::vector<uint8_t, PcMappedMemory<uint8_t>> a(100000), b;
    a[99999] = 7;
    b = a;
    EXPECT_TRUE(a == b);
    b[0] = 1;
    EXPECT_FALSE(a == b);
}

TEST(PcMemoryTest, MappingAheadKeepsWhatTheBlockHolds) {
    const size_t bytes = 300000;
    // At odd places in and around the C library's block, so that its pages are not its ends.
    auto* block = static_cast<uint8_t*>(std::malloc(bytes));
    ASSERT_NE(block, nullptr);
    for (size_t i = 0; i < bytes; ++i) block[i] = static_cast<uint8_t>(i * 7 + 1);
    pcMapAhead(block + 3, bytes - 10);
    pcMapAhead(block, 0);
    size_t changed = 0;
    for (size_t i = 0; i < bytes; ++i) changed += block[i] != static_cast<uint8_t>(i * 7 + 1);
    EXPECT_EQ(changed, 0u);
    std::free(block);

    auto* fresh = static_cast<uint8_t*>(std::calloc(bytes, 1));
    ASSERT_NE(fresh, nullptr);
    pcMapAhead(fresh, bytes);
    size_t nonzero = 0;
    for (size_t i = 0; i < bytes; ++i) nonzero += fresh[i] != 0;
    EXPECT_EQ(nonzero, 0u);
    std::free(fresh);
}

} // namespace
