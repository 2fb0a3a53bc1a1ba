#include "graph/NodePool.h"

#include <new>

// Under AddressSanitizer a block on a free list is poisoned, so a node used after
// its deletion is still caught while its memory waits for the next node.
#if defined(__SANITIZE_ADDRESS__)
#define CADENCE_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CADENCE_POOL_ASAN 1
#endif
#endif

#ifdef CADENCE_POOL_ASAN
#include <sanitizer/asan_interface.h>
#define POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define POISON(address, size) ((void)(address), (void)(size))
#define UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace {

size_t RoundUp(size_t size) {
    return (size + NodePool::Granule - 1) / NodePool::Granule * NodePool::Granule;
}

}  // namespace

NodePool::Lock::Lock(std::atomic_flag& flag) : flag(flag) {
    while (flag.test_and_set(std::memory_order_acquire)) {}
}

NodePool::Lock::~Lock() { flag.clear(std::memory_order_release); }

NodePool& NodePool::Instance() {
    static NodePool* instance = new NodePool();
    return *instance;
}

NodePool::~NodePool() {
    for (void* chunk : chunks) {
        UNPOISON(chunk, ChunkSize);
        ::operator delete(chunk);
    }
}

void* NodePool::Allocate(size_t size) {
    size_t blockSize = RoundUp(size ? size : 1);
    if (blockSize > LargestPooled) return ::operator new(size);
    Lock lock(busy);
    FreeBlock*& list = freeLists[blockSize / Granule - 1];
    if (FreeBlock* block = list) {
        UNPOISON(block, blockSize);
        list = block->next;
        return block;
    }
    return Carve(blockSize);
}

void NodePool::Free(void* memory, size_t size) {
    if (!memory) return;
    size_t blockSize = RoundUp(size ? size : 1);
    if (blockSize > LargestPooled) {
        ::operator delete(memory);
        return;
    }
    Lock lock(busy);
    FreeBlock*& list = freeLists[blockSize / Granule - 1];
    auto* block = static_cast<FreeBlock*>(memory);
    block->next = list;
    list = block;
    POISON(reinterpret_cast<char*>(block) + sizeof(FreeBlock), blockSize - sizeof(FreeBlock));
}

void* NodePool::Carve(size_t blockSize) {
    if (freshBytes < blockSize) {
        // The rest of the old chunk is too small for this block: give it to the
        // free lists of smaller blocks, a block of the largest class that fits at a time.
        while (freshBytes >= Granule) {
            size_t piece = freshBytes < LargestPooled ? freshBytes : LargestPooled;
            auto* block = reinterpret_cast<FreeBlock*>(fresh);
            UNPOISON(block, sizeof(FreeBlock));
            FreeBlock*& list = freeLists[piece / Granule - 1];
            block->next = list;
            list = block;
            fresh += piece;
            freshBytes -= piece;
        }
        chunks.reserve(chunks.size() + 1);
        // operator new hands out memory aligned for any ordinary type, which covers Granule.
        fresh = static_cast<char*>(::operator new(ChunkSize));
        chunks.push_back(fresh);
        freshBytes = ChunkSize;
        POISON(fresh, ChunkSize);
    }
    void* block = fresh;
    fresh += blockSize;
    freshBytes -= blockSize;
    UNPOISON(block, blockSize);
    return block;
}
