#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "graph/NodePool.h"
#include "graph/ProbeNode.h"

namespace {

bool Aligned(const void* memory) {
    return reinterpret_cast<uintptr_t>(memory) % NodePool::Granule == 0;
}

TEST(NodePool, FreedBlockIsTheNextOfItsSizeClass) {
    NodePool pool;
    void* first = pool.Allocate(200);
    void* other = pool.Allocate(200);
    pool.Free(first, 200);
    // 193..208 bytes round to the same class.
    void* again = pool.Allocate(193);
    EXPECT_EQ(again, first);
    void* fresh = pool.Allocate(200);
    EXPECT_NE(fresh, first);
    EXPECT_NE(fresh, other);
    pool.Free(again, 193);
    pool.Free(other, 200);
    pool.Free(fresh, 200);
}

TEST(NodePool, SizeClassesDoNotShareBlocks) {
    NodePool pool;
    void* small = pool.Allocate(32);
    pool.Free(small, 32);
    void* larger = pool.Allocate(48);
    EXPECT_NE(larger, small);
    EXPECT_EQ(pool.Allocate(32), small);
    pool.Free(small, 32);
    pool.Free(larger, 48);
}

// Sizes across the classes, past a chunk's end, and above the largest class
// (served by the heap): every block is aligned, and no two overlap.
TEST(NodePool, BlocksAreAlignedAndDisjointAcrossChunks) {
    NodePool pool;
    const size_t sizes[] = {
        1, 8, 16, 17, 200, 1080, NodePool::LargestPooled, NodePool::LargestPooled + 1, 5000};
    std::vector<std::pair<unsigned char*, size_t>> blocks;
    for (int round = 0; round < 200; ++round) {
        for (size_t size : sizes) {
            auto* block = static_cast<unsigned char*>(pool.Allocate(size));
            ASSERT_TRUE(Aligned(block)) << size;
            std::memset(block, static_cast<int>(blocks.size() & 0xff), size);
            blocks.emplace_back(block, size);
        }
    }
    EXPECT_GT(pool.ChunkBytes(), NodePool::ChunkSize);  // the rounds spanned several chunks
    for (size_t i = 0; i < blocks.size(); ++i) {
        const auto& [block, size] = blocks[i];
        for (size_t at = 0; at < size; ++at)
            ASSERT_EQ(block[at], static_cast<unsigned char>(i & 0xff)) << "block " << i;
    }
    std::set<unsigned char*> starts;
    for (const auto& entry : blocks) starts.insert(entry.first);
    EXPECT_EQ(starts.size(), blocks.size());
    for (const auto& [block, size] : blocks) pool.Free(block, size);
}

// The end of a chunk too small for the block asked for goes to smaller classes.
TEST(NodePool, ChunkRemainderServesSmallerBlocks) {
    NodePool pool;
    const size_t large = NodePool::LargestPooled;
    size_t carved = 0;
    std::vector<void*> blocks;
    // Fill the first chunk but for 48 bytes, then ask for more than those.
    while (carved + large <= NodePool::ChunkSize - 48) {
        blocks.push_back(pool.Allocate(large));
        carved += large;
    }
    size_t rest = NodePool::ChunkSize - carved - 48;
    if (rest) blocks.push_back(pool.Allocate(rest));
    void* next = pool.Allocate(large);  // opens a second chunk
    EXPECT_EQ(pool.ChunkBytes(), 2 * NodePool::ChunkSize);
    void* fromRemainder = pool.Allocate(48);
    EXPECT_EQ(static_cast<char*>(fromRemainder),
              static_cast<char*>(blocks.front()) + NodePool::ChunkSize - 48);
    pool.Free(fromRemainder, 48);
    pool.Free(next, large);
    for (void* block : blocks) pool.Free(block, block == blocks.back() && rest ? rest : large);
}

TEST(NodePool, NodesOfAClassReuseTheBlockOfADeletedOne) {
    auto* first = new ProbeNode();
    EXPECT_TRUE(Aligned(first));
    void* place = first;
    delete first;
    auto* second = new ProbeNode();
    EXPECT_EQ(static_cast<void*>(second), place);
    // Deleted through the base class, the block still goes back to its own class.
    Node* asBase = second;
    delete asBase;
    auto* third = new ProbeNode();
    EXPECT_EQ(static_cast<void*>(third), place);
    delete third;
}

}  // namespace
