// A hash table of indices into an array the caller keeps: open addressing, each slot an index
// with its key's hash, so a table of tens of thousands of names costs one block instead of one
// node a name, and finding is a probe or two. The caller says what its keys are: the hash it
// gives and the `same(index)` test it passes decide which stored index answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class IndexTable {
public:
    void Clear() {
        slots_.clear();
        used_ = 0;
    }
    bool Empty() const { return used_ == 0; }
    // Room for `count` indices without growing.
    void Reserve(size_t count) {
        if (count * 2 > slots_.size()) {
            Rehash(count * 2);
        }
    }
    // The stored index that `same` accepts, or -1.
    template <typename Same> int32_t Find(uint32_t hash, Same same) const {
        if (used_ == 0) {
            return -1;
        }
        const size_t mask = slots_.size() - 1;
        for (size_t at = Mix(hash) & mask;; at = (at + 1) & mask) {
            const Slot& slot = slots_[at];
            if (slot.index < 0) {
                return -1;
            }
            if (slot.hash == hash && same(slot.index)) {
                return slot.index;
            }
        }
    }
    // Stores `index` under `hash` and answers -1, or answers the stored index that `same`
    // accepts and stores nothing: the first of equal keys stays.
    template <typename Same> int32_t Insert(uint32_t hash, int32_t index, Same same) {
        if ((used_ + 1) * 2 > slots_.size()) {
            Rehash(slots_.empty() ? 16 : slots_.size() * 2);
        }
        const size_t mask = slots_.size() - 1;
        for (size_t at = Mix(hash) & mask;; at = (at + 1) & mask) {
            Slot& slot = slots_[at];
            if (slot.index < 0) {
                slot = Slot{hash, index};
                ++used_;
                return -1;
            }
            if (slot.hash == hash && same(slot.index)) {
                return slot.index;
            }
        }
    }

    // Hashes for keys: 32-bit FNV-1a steps, and a whole number's own.
    static constexpr uint32_t kHashStart = 2166136261u;
    static constexpr uint32_t HashByte(uint32_t hash, unsigned char byte) {
        return (hash ^ byte) * 16777619u;
    }
    static constexpr uint32_t HashNumber(int64_t value) {
        const auto bits = static_cast<uint64_t>(value);
        return static_cast<uint32_t>(bits ^ (bits >> 32));
    }

private:
    struct Slot {
        uint32_t hash;
        int32_t index; // -1: free
    };
    // Spreads every bit of the hash over the low ones the mask keeps (the last steps of
    // MurmurHash3).
    static uint32_t Mix(uint32_t h) {
        h ^= h >> 16;
        h *= 0x85EBCA6Bu;
        h ^= h >> 13;
        h *= 0xC2B2AE35u;
        h ^= h >> 16;
        return h;
    }
    void Rehash(size_t wanted) {
        size_t size = 16;
        while (size < wanted) {
            size *= 2;
        }
        std::vector<Slot> old(size, Slot{0, -1});
        old.swap(slots_);
        const size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.index >= 0) {
                size_t at = Mix(slot.hash) & mask;
                while (slots_[at].index >= 0) {
                    at = (at + 1) & mask;
                }
                slots_[at] = slot;
            }
        }
    }

    std::vector<Slot> slots_;
    size_t used_ = 0;
};
