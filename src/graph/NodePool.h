#pragma once
// Memory for nodes, kept by size class: a freed node's block goes on its class's
// free list and the next node of that size takes it, so loading a document costs
// a pointer pop per node in place of a general-purpose allocation, and nodes made
// one after the other sit side by side. Nodes are still freed one by one. Blocks
// are never given back to the system: the memory of the largest graph loaded
// stays for the next one. Sizes above the largest class go to the global heap.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class NodePool {
public:
    static constexpr size_t Granule = 16;  // block sizes are multiples of it, and so aligned
    static constexpr size_t LargestPooled = 2048;
    static constexpr size_t ChunkSize = 64 * 1024;  // carved into blocks on demand

    // The one pool the node classes use; never destroyed, so nodes outliving
    // static destruction can still be freed.
    static NodePool& Instance();

    NodePool() = default;
    ~NodePool();
    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;

    // size bytes aligned to Granule; throws std::bad_alloc like operator new.
    void* Allocate(size_t size);
    // memory must come from Allocate with the same size.
    void Free(void* memory, size_t size);

    size_t ChunkBytes() const { return chunks.size() * ChunkSize; }  // held from the heap

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    static constexpr size_t ClassCount = LargestPooled / Granule;

    void* Carve(size_t blockSize);

    // Taken around every call: a node may be made or freed on any thread.
    class Lock {
    public:
        explicit Lock(std::atomic_flag& flag);
        ~Lock();

    private:
        std::atomic_flag& flag;
    };

    std::atomic_flag busy = ATOMIC_FLAG_INIT;
    FreeBlock* freeLists[ClassCount] = {};  // by (size / Granule) - 1
    char* fresh = nullptr;                  // the unused rest of the newest chunk
    size_t freshBytes = 0;
    std::vector<void*> chunks;
};
