/*
 * Exercises HostMemory, the allocator the shell gives plug-ins. Every block is counted under a tag
 * cut to seven characters, and Use reports each tag's live blocks, live bytes, allocations and
 * frees. Misuse, such as freeing a block twice, a foreign pointer or null, is reported as a breach
 * in the Journal. The tests cover accounting under many frees in scrambled order, fresh-block
 * fill, ReleaseTag's one-time leak report, Retag to kHostTag, and allocation failures injected
 * either per tag or across all plug-in tags.
 */
#include "host/shell/memory_service.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace host {
namespace {

class MemoryTest : public ::testing::Test {
protected:
    Journal journal;
    HostMemory memory{&journal};
};

TEST_F(MemoryTest, AccountsLiveBlocksPerTag) {
    // All three blocks are still live until the first Free.
    void* a = memory.Allocate(10, 0, 0, "MAIN");
    void* b = memory.Allocate(20, 0, 0, "MAIN");
    void* c = memory.Allocate(5, 0, 0, "SMSN");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(memory.Use("MAIN").liveBlocks, 2u);
    EXPECT_EQ(memory.Use("MAIN").liveBytes, 30u);
    EXPECT_EQ(memory.Use("SMSN").liveBytes, 5u);
    memory.Free(a);
    EXPECT_EQ(memory.Use("MAIN").liveBlocks, 1u);
    EXPECT_EQ(memory.Use("MAIN").liveBytes, 20u);
    // allocations and frees only ever grow, while the live counts fall with each free.
    EXPECT_EQ(memory.Use("MAIN").allocations, 2u);
    EXPECT_EQ(memory.Use("MAIN").frees, 1u);
    memory.Free(b);
    memory.Free(c);
    EXPECT_TRUE(memory.TagsWithLiveBlocks().empty());
    EXPECT_TRUE(journal.Breaches().empty());
}

// Thousands of blocks freed in a scrambled order: every block still live stays known (and every
// freed one forgotten) at each point, whatever the table had to move to close the gaps.
TEST_F(MemoryTest, ManyBlocksFreedInAnyOrderStayAccountedFor) {
    constexpr size_t kBlocks = 5000;
    std::vector<void*> blocks;
    for (size_t i = 0; i < kBlocks; ++i) {
        blocks.push_back(
            memory.Allocate(static_cast<uint32_t>(1 + i % 64), 0, 0, i % 3 == 0 ? "MAIN" : "SMSN"));
        ASSERT_NE(blocks.back(), nullptr);
    }
    std::vector<size_t> order(kBlocks);
    for (size_t i = 0; i < kBlocks; ++i) {
        order[i] = (i * 2654435761u) % kBlocks; // a fixed scramble (the multiplier is odd)
    }
    std::vector<bool> freed(kBlocks, false);
    for (size_t step = 0; step < kBlocks; ++step) {
        // Without this skip, a repeated index would free the same block twice and be reported as a
        // breach.
        if (freed[order[step]]) {
            continue; // the scramble may repeat an index; each block is freed once
        }
        memory.Free(blocks[order[step]]);
        freed[order[step]] = true;
        // A full scan every 500 steps, at steps 0, 500 and so on, checks every block rather than
        // only the one just freed.
        if (step % 500 == 0) {
            for (size_t i = 0; i < kBlocks; ++i) {
                ASSERT_EQ(memory.IsLive(blocks[i]), freed[i] ? 0 : 1) << "block " << i;
            }
        }
    }
    // Frees whatever the scramble never reached, so both tags can end at zero.
    for (size_t i = 0; i < kBlocks; ++i) {
        if (!freed[i]) {
            memory.Free(blocks[i]);
        }
    }
    EXPECT_EQ(memory.Use("MAIN").liveBlocks + memory.Use("SMSN").liveBlocks, 0u);
    EXPECT_EQ(memory.Use("MAIN").liveBytes + memory.Use("SMSN").liveBytes, 0u);
    EXPECT_TRUE(journal.Breaches().empty());
}

TEST_F(MemoryTest, TagIsCutToSevenCharactersAsThePluginsStoreIt) {
    // Eight bytes and no terminator: Allocate reads at most seven, so the tag becomes LONGTAG.
    char tag[8] = {'L', 'O', 'N', 'G', 'T', 'A', 'G', 'X'}; // unterminated
    void* block = memory.Allocate(4, 0, 0, tag);
    EXPECT_EQ(memory.Use("LONGTAG").liveBlocks, 1u);
    memory.Free(block);
}

TEST_F(MemoryTest, BlocksAreNotClearedAndZeroSizeGivesNone) {
    auto* block = static_cast<unsigned char*>(memory.Allocate(8, 0, 0, "MAIN"));
    ASSERT_NE(block, nullptr);
    // A fresh block is filled with 0xCD, checked at its first and last byte, rather than cleared.
    EXPECT_EQ(block[0], 0xCD);
    EXPECT_EQ(block[7], 0xCD);
    // A size of zero gives no block, so there is nothing to free.
    EXPECT_EQ(memory.Allocate(0, 0, 0, "MAIN"), nullptr);
    memory.Free(block);
}

TEST_F(MemoryTest, FreeOfAForeignOrFreedBlockIsABreachNotACrash) {
    int onTheStack = 0;
    void* block = memory.Allocate(16, 0, 0, "MAIN");
    memory.Free(block);
    // The second free, the stack address and null each add one breach, three in all, recorded in
    // that order.
    memory.Free(block);
    memory.Free(&onTheStack);
    memory.Free(nullptr); // the game's MEM is not known to take none, so neither does this one
    ASSERT_EQ(journal.Breaches().size(), 3u);
    EXPECT_NE(journal.Breaches()[0].find("did not give out"), std::string::npos);
    EXPECT_NE(journal.Breaches()[2].find("MEM Free without a block"), std::string::npos);
}

TEST_F(MemoryTest, ReleaseTagReportsLiveBlocksOnceAndOnlyOfThatTag) {
    void* leaked = memory.Allocate(48, 0, 0, "LEAK");
    void* other = memory.Allocate(8, 0, 0, "MAIN");
    // Only LEAK is reported: one breach with its block count and byte total, while MAIN's block is
    // left alone.
    memory.ReleaseTag("LEAK");
    ASSERT_EQ(journal.Breaches().size(), 1u);
    EXPECT_NE(journal.Breaches()[0].find("ReleaseTag(LEAK): 1 block(s), 48 bytes"),
              std::string::npos);
    // Already reported: the check after ExitMenuCode does not report the same block again.
    EXPECT_TRUE(memory.TakeUnreportedLive("LEAK").empty());
    // MAIN was never reported, so its one live block still comes back here.
    EXPECT_EQ(memory.TakeUnreportedLive("MAIN").size(), 1u);
    // The block stays valid: the plug-in's statics may still point at it.
    EXPECT_EQ(memory.IsLive(leaked), 1);
    memory.Free(leaked);
    memory.Free(other);
}

TEST_F(MemoryTest, RetagMovesABlockToTheHost) {
    void* block = memory.Allocate(12, 0, 0, "MAIN");
    bool moved = false;
    // The first Retag moves the block and its bytes from MAIN to the host. A second one succeeds
    // but reports that nothing moved.
    EXPECT_EQ(memory.Retag(block, kHostTag, &moved), 1);
    EXPECT_TRUE(moved);
    EXPECT_EQ(memory.Use("MAIN").liveBlocks, 0u);
    EXPECT_EQ(memory.Use(kHostTag).liveBytes, 12u);
    EXPECT_EQ(memory.Retag(block, kHostTag, &moved), 1); // already the host's
    EXPECT_FALSE(moved);
    // MAIN has nothing live now, so releasing it is not a breach.
    memory.ReleaseTag("MAIN");
    EXPECT_TRUE(journal.Breaches().empty());
    int notABlock = 0;
    // A pointer the allocator never gave out cannot be retagged.
    EXPECT_EQ(memory.Retag(&notABlock, kHostTag), 0);
    memory.Free(block);
    EXPECT_EQ(memory.Use(kHostTag).liveBlocks, 0u);
}

TEST_F(MemoryTest, InjectedFailureHitsOnlyTheNthAllocationOfTheTag) {
    // Only MAIN's second allocation fails; the host allocation in between does not advance MAIN's
    // count, and the third succeeds again.
    memory.FailAllocation("MAIN", 2);
    void* first = memory.Allocate(4, 0, 0, "MAIN");
    void* host = memory.Allocate(4, 0, 0, kHostTag);
    void* second = memory.Allocate(4, 0, 0, "MAIN");
    void* third = memory.Allocate(4, 0, 0, "MAIN");
    EXPECT_NE(first, nullptr);
    EXPECT_NE(host, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    memory.Free(first);
    memory.Free(host);
    memory.Free(third);
}

// Persistent failure from the N-th on, counted over every plug-in tag but never the host's.
TEST_F(MemoryTest, PersistentInjectionOverAnyPluginTagSparesTheHost) {
    // "*" counts across every plug-in tag and, being persistent, fails each allocation from the
    // second on: SMSN's is the second and MAIN's the third, while the host's is never counted.
    memory.FailAllocation("*", 2, true);
    void* first = memory.Allocate(4, 0, 0, "MAIN");
    void* host = memory.Allocate(4, 0, 0, kHostTag);
    void* second = memory.Allocate(4, 0, 0, "SMSN");
    void* third = memory.Allocate(4, 0, 0, "MAIN");
    EXPECT_NE(first, nullptr);
    EXPECT_NE(host, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(third, nullptr);
    EXPECT_EQ(memory.InjectedFailures(), 2u);
    // A count of 0 turns the injection off, so allocations succeed again.
    memory.FailAllocation("*", 0);
    void* after = memory.Allocate(4, 0, 0, "MAIN");
    EXPECT_NE(after, nullptr);
    memory.Free(first);
    memory.Free(host);
    memory.Free(after);
}

} // namespace
} // namespace host
