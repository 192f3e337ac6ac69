/*
 * Tests for CursorList, a doubly linked list with a cursor node and a cursor index, run under
 * CountingMemoryTest so that every test also ends with each node block freed exactly once. Values
 * walks the list through the cursor, ExpectWellFormed walks the raw links, and Fill appends.
 * Table-driven cases check where inserts, seeks, searches and removals leave the cursor. Setting
 * failAt refuses a chosen allocation, so the failure paths can be checked as well.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/cursor_list.h"
#include "counting_memory.h"

namespace {

using CursorListTest = CountingMemoryTest;

// Steps with Rewind and Advance until the cursor runs off the tail, so afterwards the cursor is
// null; callers read the cursor before calling this.
std::vector<intptr_t> Values(CursorList& list) {
    std::vector<intptr_t> out;
    for (list.Rewind(); list.cursor != nullptr; list.Advance()) {
        out.push_back(list.CurrentValue());
    }
    return out;
}

// Links are consistent both ways and count matches the nodes.
void ExpectWellFormed(const CursorList& list) {
    // Counts nodes from head along next, checks each prev against the node before it, and checks
    // that tail is the last node reached; on an empty list tail must be null and count 0.
    int32_t n = 0;
    const CursorListNode* prev = nullptr;
    for (const CursorListNode* node = list.head; node != nullptr; node = node->next) {
        EXPECT_EQ(node->prev, prev);
        prev = node;
        ++n;
    }
    EXPECT_EQ(list.tail, prev);
    EXPECT_EQ(list.count, n);
}

void Fill(CursorList& list, std::initializer_list<intptr_t> values) {
    for (intptr_t v : values) {
        // A fatal failure here returns only from Fill; the calling test goes on.
        ASSERT_EQ(list.Append(v), 1);
    }
}

TEST_F(CursorListTest, NewListAndAppend) {
    CursorList list;
    EXPECT_EQ(list.cursor, nullptr);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.count, 0);
    // A new list has no cursor, shown by index -1.
    EXPECT_EQ(list.cursorIndex, -1);

    ASSERT_EQ(list.Append(7), 1);
    EXPECT_EQ(list.head, list.tail);
    // Append moves the cursor onto the node it adds, so the index becomes count - 1: 0 here, and 1
    // after the second Append.
    EXPECT_EQ(list.cursor, list.head);
    EXPECT_EQ(list.cursorIndex, 0);
    EXPECT_EQ(list.count, 1);
    ASSERT_EQ(list.Append(8), 1);
    EXPECT_EQ(list.cursorIndex, 1);
    EXPECT_EQ(list.CurrentValue(), 8);
    ExpectWellFormed(list);
}

TEST_F(CursorListTest, InsertAtPlacesValueAndCursor) {
    struct Case {
        const char* name;
        std::vector<intptr_t> start;
        int32_t index;
        std::vector<intptr_t> expected;
        int32_t cursorIndex;
    } cases[] = {
        {"negative on empty", {}, -5, {9}, 0},
        {"negative becomes head", {1, 2, 3}, -5, {9, 1, 2, 3}, 0},
        {"count appends", {1, 2, 3}, 3, {1, 2, 3, 9}, 3},
        {"beyond count appends", {1, 2}, 40, {1, 2, 9}, 2},
        {"middle of five", {1, 2, 3, 4, 5}, 2, {1, 2, 9, 3, 4, 5}, 2},
        {"zero", {1, 2}, 0, {9, 1, 2}, 0},
    };
    // Each case starts from a fresh list, so the cursor that Append leaves on the last node is the
    // only starting state. InsertAt puts the cursor on the new node in each case; for example,
    // index 40 on {1, 2} appends at position 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CursorList list;
        for (intptr_t v : c.start) {
            ASSERT_EQ(list.Append(v), 1);
        }
        ASSERT_EQ(list.InsertAt(c.index, 9), 1);
        EXPECT_EQ(list.cursorIndex, c.cursorIndex);
        ASSERT_NE(list.cursor, nullptr);
        EXPECT_EQ(list.CurrentValue(), 9);
        ExpectWellFormed(list);
        EXPECT_EQ(Values(list), c.expected);
    }
}

TEST_F(CursorListTest, InsertBeforeCursorWithoutCursorTakesHead) {
    CursorList list;
    Fill(list, {1, 2});
    // On two nodes, index 2 is one past the tail, so there is no cursor node.
    list.Seek(2); // past the tail: no cursor
    ASSERT_EQ(list.cursor, nullptr);
    // Without a cursor, the insert goes before the head and the cursor lands on it at index 0.
    ASSERT_EQ(list.InsertBeforeCursor(0), 1);
    EXPECT_EQ(list.cursorIndex, 0);
    EXPECT_EQ(Values(list), (std::vector<intptr_t>{0, 1, 2}));
    ExpectWellFormed(list);
}

TEST_F(CursorListTest, SeekStepsAndPastTheEnds) {
    CursorList list;
    Fill(list, {10, 11, 12, 13, 14});
    struct Step {
        int32_t index;
        int32_t cursorIndex;
        // Every value in the list is 10 or more, so -1 cannot clash with a real value.
        intptr_t value; // -1: no cursor
    } steps[] = {
        {2, 2, 12},  {3, 3, 13}, {2, 2, 12}, {2, 2, 12}, {0, 0, 10}, {-1, -1, -1},
        {-3, 0, 10}, {5, 5, -1}, {0, 0, 10}, {4, 4, 14}, {5, 5, -1}, {9, 5, -1},
    };
    // The rows run in order on one list, so each Seek starts where the previous row left the
    // cursor. Per the table, index 5 and anything past it (9) end at index 5 with no cursor.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.index);
        list.Seek(s.index);
        EXPECT_EQ(list.cursorIndex, s.cursorIndex);
        if (s.value < 0) {
            EXPECT_EQ(list.cursor, nullptr);
        } else {
            ASSERT_NE(list.cursor, nullptr);
            EXPECT_EQ(list.CurrentValue(), s.value);
        }
    }
}

TEST_F(CursorListTest, FindValueSearchesFromCursorWithWrap) {
    CursorList list;
    Fill(list, {0, 7, 2, 3, 7});
    list.Seek(3);
    // The search starts at the node after the cursor. From index 3 it reaches the 7 at index 4
    // before it wraps round to the 7 at index 1.
    ASSERT_EQ(list.FindValue(7), 1);
    EXPECT_EQ(list.cursorIndex, 4); // the match after the cursor wins
    list.Seek(3);
    // From index 3 the search passes 7 at index 4, wraps to the head, and finds 2 at index 2.
    ASSERT_EQ(list.FindValue(2), 1);
    EXPECT_EQ(list.cursorIndex, 2); // found after the wrap
    // The wrap goes all the way round and back to the cursor node, so a match at the cursor itself
    // is found last and kept.
    ASSERT_EQ(list.FindValue(2), 1);
    EXPECT_EQ(list.cursorIndex, 2); // a repeated search stays put

    // A miss clears the cursor and sets the index to -1.
    EXPECT_EQ(list.FindValue(99), 0);
    EXPECT_EQ(list.cursor, nullptr);
    EXPECT_EQ(list.cursorIndex, -1);
    ASSERT_EQ(list.FindValue(0), 1); // no cursor: from the head
    EXPECT_EQ(list.cursorIndex, 0);
}

// Each list value is read as a pointer to a record whose first member is its name.
struct Named {
    const char* name;
    int payload;
};

TEST_F(CursorListTest, FindNameIgnoresCaseAndSkipsNoneAndEmpty) {
    Named a{"Alpha", 1};
    Named empty{"", 2};
    Named nameless{nullptr, 3};
    Named b{"Bravo", 4};
    CursorList list;
    // A value of 0, an empty name and a null name are all skipped while searching.
    Fill(list, {0, reinterpret_cast<intptr_t>(&empty), reinterpret_cast<intptr_t>(&nameless),
                reinterpret_cast<intptr_t>(&a), reinterpret_cast<intptr_t>(&b)});
    ASSERT_EQ(list.FindName("aLPHA"), 1);
    EXPECT_EQ(reinterpret_cast<Named*>(list.CurrentValue())->payload, 1);
    ASSERT_EQ(list.FindName("bravo"), 1);
    EXPECT_EQ(list.cursorIndex, 4);

    list.Seek(1);
    // An empty or null query returns 0 and leaves the cursor alone, unlike a real miss, which
    // clears it.
    EXPECT_EQ(list.FindName(""), 0);
    EXPECT_EQ(list.FindName(nullptr), 0);
    EXPECT_EQ(list.cursorIndex, 1); // an empty name moves nothing
    EXPECT_EQ(list.FindName("Charlie"), 0);
    EXPECT_EQ(list.cursorIndex, -1);

    CursorList none;
    // On an empty list, both searches return 0 and leave no cursor.
    none.cursorIndex = -1;
    EXPECT_EQ(none.FindName("Alpha"), 0);
    EXPECT_EQ(none.FindValue(0), 0);
    EXPECT_EQ(none.cursorIndex, -1);
}

TEST_F(CursorListTest, ClearFreesEveryNodeOnceAndNeverTheValues) {
    {
        CursorList list;
        list.Clear();
        EXPECT_EQ(list.cursorIndex, -1);
        Named record{"kept", 5};
        // The list frees its nodes but only stores the values; the record stays owned by the test.
        Fill(list, {1, reinterpret_cast<intptr_t>(&record), 3});
        EXPECT_EQ(memory.allocations, 3);
        list.Clear();
        EXPECT_EQ(memory.frees, 3);
        EXPECT_EQ(list.head, nullptr);
        EXPECT_EQ(list.tail, nullptr);
        EXPECT_EQ(list.cursor, nullptr);
        EXPECT_EQ(list.count, 0);
        EXPECT_EQ(list.cursorIndex, -1);
        EXPECT_STREQ(record.name, "kept");
        Fill(list, {4, 5}); // the destructor releases these
    }
    // Two more nodes, freed by the destructor at the end of the block: 3 + 2 = 5.
    EXPECT_EQ(memory.frees, 5);
}

TEST_F(CursorListTest, RemoveCursorUnlinksOneNodeAndMovesOn) {
    struct Case {
        const char* name;
        std::vector<intptr_t> start;
        int32_t at;
        std::vector<intptr_t> left;
        // With no cursor, CurrentValue reads as 0, as the "only node" row expects.
        intptr_t cursorValue; // 0: no cursor
        int32_t cursorIndex;
    } const cases[] = {
        {"head", {1, 2, 3}, 0, {2, 3}, 2, 0},
        {"middle", {1, 2, 3}, 1, {1, 3}, 3, 1},
        {"tail", {1, 2, 3}, 2, {1, 2}, 2, 1},
        {"only node", {1}, 0, {}, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CursorList list;
        for (intptr_t v : c.start) {
            ASSERT_EQ(list.Append(v), 1);
        }
        // The cursor moves to the next node; when the tail is removed it moves back to the new
        // tail, and on the only node it becomes none.
        list.Seek(c.at);
        const int freesBefore = memory.frees;
        EXPECT_EQ(list.RemoveCursor(), 1);
        // Exactly one node block is freed for each removal.
        EXPECT_EQ(memory.frees, freesBefore + 1);
        EXPECT_EQ(list.CurrentValue(), c.cursorValue);
        EXPECT_EQ(list.cursorIndex, c.cursorIndex);
        ExpectWellFormed(list);
        EXPECT_EQ(Values(list), c.left);
    }
    CursorList empty;
    // With no cursor there is nothing to remove.
    EXPECT_EQ(empty.RemoveCursor(), 0);
}

TEST_F(CursorListTest, AllocationFailureLeavesListUnchanged) {
    CursorList list;
    Fill(list, {1, 2, 3});
    using Insert = int (*)(CursorList&);
    const Insert inserts[] = {
        [](CursorList& l) { return l.Append(9); },
        [](CursorList& l) { return l.InsertBeforeCursor(9); },
        [](CursorList& l) { return l.InsertAt(-1, 9); },
        [](CursorList& l) { return l.InsertAt(1, 9); },
    };
    for (Insert insert : inserts) {
        list.Seek(1);
        // Refuses only the next allocation attempt, so each insert path fails at the allocation of
        // its own node.
        memory.failAt = memory.attempts + 1;
        EXPECT_EQ(insert(list), 0);
        EXPECT_EQ(Values(list), (std::vector<intptr_t>{1, 2, 3}));
        ExpectWellFormed(list);
    }
    // Stops refusing, so the list's later work is counted normally.
    memory.failAt = 0;
}

TEST_F(CursorListTest, CreateNodeCountsAndCallerLinks) {
    CursorList list;
    Fill(list, {1});
    // CreateNode allocates and counts the node but does not link it. Until the caller links it,
    // count is one ahead of the nodes reachable from head.
    CursorListNode* node = list.CreateNode(2);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(list.tail->next, nullptr); // not linked
    // The linking steps a caller may do by hand, as Append does them.
    list.tail->next = node;
    node->prev = list.tail;
    list.tail = node;
    // Only once tail points at the node do count and links agree again.
    ExpectWellFormed(list);
    EXPECT_EQ(Values(list), (std::vector<intptr_t>{1, 2}));
}

} // namespace
