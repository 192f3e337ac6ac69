// A MemoryService that counts: every block handed out and given back, so that leaks, double
// frees and frees of foreign blocks show as numbers, and the N-th allocation can be made to fail.
// CountingMemoryTest installs it as the core's allocator for the length of one test and checks, at
// the end, that everything allocated was given back exactly once.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>

#include "core/memory.h"

class CountingMemory final {
public:
    CountingMemory() = default;
    ~CountingMemory() {
        for (void* block : live_) {
            std::free(block);
        }
    }
    CountingMemory(const CountingMemory&) = delete;
    CountingMemory& operator=(const CountingMemory&) = delete;

    void* Allocate(size_t size) {
        ++attempts;
        if (failAt != 0 && attempts == failAt) {
            return nullptr;
        }
        void* block = std::malloc(size != 0 ? size : 1);
        if (block != nullptr) {
            // Garbage, not zeros: code that relies on cleared memory shows up.
            std::memset(block, 0xA5, size);
            live_.insert(block);
            ++allocations;
        }
        return block;
    }
    void Free(void* block) {
        if (live_.erase(block) == 0) {
            ++badFrees; // double free, or a block this service never gave out
            return;
        }
        ++frees;
        std::free(block);
    }
    MemoryHooks Hooks() {
        return MemoryHooks{
            [](void* self, size_t size) {
                return static_cast<CountingMemory*>(self)->Allocate(size);
            },
            [](void* self, void* block) { static_cast<CountingMemory*>(self)->Free(block); }, this};
    }

    size_t Live() const { return live_.size(); }

    int attempts = 0;
    int failAt = 0; // 0: never fail; N: the N-th allocation attempt returns none
    int allocations = 0;
    int frees = 0;
    int badFrees = 0;

private:
    std::set<void*> live_;
};

// Installs a CountingMemory as the allocator around each test; TearDown checks the books.
class CountingMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        const MemoryHooks hooks = memory.Hooks();
        SetMemoryHooks(&hooks);
    }
    void TearDown() override {
        CheckBooks();
        SetMemoryHooks(nullptr);
    }
    // Containers under test live in the test body, so they are gone before the books are read.
    void CheckBooks() {
        EXPECT_EQ(memory.Live(), 0u) << "blocks leaked";
        EXPECT_EQ(memory.badFrees, 0) << "double or foreign frees";
        EXPECT_EQ(memory.allocations, memory.frees);
    }

    CountingMemory memory;
};
