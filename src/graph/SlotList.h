#pragma once
// A list of slot pointers that keeps its first entry inside the object: most
// nodes feed a single slot (every value slot's default node does), so they
// never allocate for it. Grows like a vector past that.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "graph/NodePool.h"

class Slot;

class SlotList {
public:
    using iterator = Slot**;
    using const_iterator = Slot* const*;

    SlotList() = default;
    ~SlotList() {
        if (items != &single) NodePool::Instance().Free(items, capacity * sizeof(Slot*));
    }
    SlotList(const SlotList&) = delete;
    SlotList& operator=(const SlotList&) = delete;

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    Slot* operator[](size_t index) const { return items[index]; }
    Slot*& operator[](size_t index) { return items[index]; }
    Slot* back() const { return items[count - 1]; }
    iterator begin() { return items; }
    iterator end() { return items + count; }
    const_iterator begin() const { return items; }
    const_iterator end() const { return items + count; }

    void push_back(Slot* slot) {
        if (count == capacity) Grow();
        items[count++] = slot;
    }
    // Drops the entries from first up to last; the ones after move up.
    void erase(iterator first, iterator last) {
        size_t tail = static_cast<size_t>(end() - last);
        std::memmove(first, last, tail * sizeof(Slot*));
        count = static_cast<uint32_t>(first - items) + static_cast<uint32_t>(tail);
    }
    void clear() { count = 0; }

private:
    void Grow() {
        uint32_t grown = capacity * 2;
        // From the node pool: lists grow while nodes are made, and are freed with them.
        auto* larger = static_cast<Slot**>(NodePool::Instance().Allocate(grown * sizeof(Slot*)));
        std::memcpy(larger, items, count * sizeof(Slot*));
        if (items != &single) NodePool::Instance().Free(items, capacity * sizeof(Slot*));
        items = larger;
        capacity = grown;
    }

    Slot** items = &single;
    uint32_t count = 0;
    uint32_t capacity = 1;
    Slot* single = nullptr;
};
