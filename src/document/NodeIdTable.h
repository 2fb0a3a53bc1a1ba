#pragma once
// The loader's map from document ids to nodes: entries kept in a flat array in
// the order the ids first came, found through an index of entry numbers, so
// filling it costs no allocation per node. While the ids are small and not
// negative (as tools number nodes) the index is a plain array by id: neighbouring
// ids stay neighbours in memory. The first id outside that range turns it into an
// open-addressing table, which any pattern of ids fills evenly.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

class Node;

class NodeIdTable {
public:
    using Entry = std::pair<int32_t, Node*>;
    using iterator = std::vector<Entry>::iterator;
    using const_iterator = std::vector<Entry>::const_iterator;

    // Room for count ids without growing.
    void reserve(size_t count) {
        entries.reserve(count);
        if (byId) {
            reserved = count > reserved ? count : reserved;
            return;
        }
        if (IndexSizeFor(count) > index.size()) Rebuild(IndexSizeFor(count));
    }

    // The node of id, entered as null when absent.
    Node*& operator[](int32_t id) {
        if (byId) {
            if (id >= 0 && static_cast<size_t>(id) < DirectLimit()) {
                size_t place = static_cast<size_t>(id);
                if (place >= index.size()) index.resize(place + 1, 0);
                if (index[place] == 0) {
                    entries.emplace_back(id, nullptr);
                    index[place] = static_cast<uint32_t>(entries.size());
                }
                return entries[index[place] - 1].second;
            }
            byId = false;
            Rebuild(IndexSizeFor(entries.size() > reserved ? entries.size() : reserved));
        }
        if (IndexSizeFor(entries.size() + 1) > index.size())
            Rebuild(IndexSizeFor(entries.size() + 1));
        size_t slot = SlotOf(id);
        if (index[slot] == 0) {
            entries.emplace_back(id, nullptr);
            index[slot] = static_cast<uint32_t>(entries.size());
        }
        return entries[index[slot] - 1].second;
    }

    iterator find(int32_t id) { return entries.begin() + (Find(id) - entries.begin()); }
    const_iterator find(int32_t id) const { return Find(id); }
    size_t count(int32_t id) const { return find(id) == entries.end() ? 0 : 1; }
    Node* at(int32_t id) const {
        const_iterator found = find(id);
        if (found == entries.end()) throw std::out_of_range("no node has this id");
        return found->second;
    }

    size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }
    iterator begin() { return entries.begin(); }
    iterator end() { return entries.end(); }
    const_iterator begin() const { return entries.begin(); }
    const_iterator end() const { return entries.end(); }

private:
    const_iterator Find(int32_t id) const {
        uint32_t number = 0;
        if (byId) {
            if (id >= 0 && static_cast<size_t>(id) < index.size())
                number = index[static_cast<size_t>(id)];
        } else if (!index.empty()) {
            number = index[SlotOf(id)];
        }
        return number ? entries.begin() + (number - 1) : entries.end();
    }

    // Ids below this keep the plain array: at most a few times larger than the
    // entries it holds, so sparse ids cannot make it huge.
    size_t DirectLimit() const {
        size_t count = entries.size() > reserved ? entries.size() : reserved;
        return 4 * count + 1024;
    }

    // At most half full; a power of two.
    static size_t IndexSizeFor(size_t count) {
        size_t size = 16;
        while (size < count * 2) size *= 2;
        return size;
    }

    // Where id is, or the empty place where it would go.
    size_t SlotOf(int32_t id) const {
        size_t mask = index.size() - 1;
        // Fibonacci hashing: the top bits of the product, well spread for any id pattern.
        size_t slot = static_cast<size_t>(
            (static_cast<uint64_t>(static_cast<uint32_t>(id)) * 0x9e3779b97f4a7c15ull) >> shift);
        while (index[slot] != 0 && entries[index[slot] - 1].first != id) slot = (slot + 1) & mask;
        return slot;
    }

    void Rebuild(size_t size) {
        index.assign(size, 0);
        shift = 64;
        for (size_t s = size; s > 1; s /= 2) --shift;
        for (size_t i = 0; i < entries.size(); ++i)
            index[SlotOf(entries[i].first)] = static_cast<uint32_t>(i + 1);
    }

    std::vector<Entry> entries;
    std::vector<uint32_t> index;  // entry number + 1, or 0 for an empty place
    bool byId = true;             // index is the plain array by id, not the table
    size_t reserved = 0;          // the count reserve asked room for
    int shift = 64;               // 64 - log2(index size)
};
