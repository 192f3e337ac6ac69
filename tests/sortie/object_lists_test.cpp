/*
 * Checks the shared list fillers and selection readers for aircraft and maps. FillAircraftList and
 * FillMapList put display names into a fake list control, ordered by the current code page's byte
 * order. Each also records in a CursorList the object index behind each row. ReadSelectedAircraft,
 * ReadSelectedMap and SelectMapByName use that row list to translate between rows and objects. The
 * tests vary the filters, the code page, tied names and allocation failures, and compare row
 * texts, row values and the journal of shell calls; a randomized test requires the sorted path and
 * its insertion fallback to agree exactly.
 */
#include "sortie/object_lists.h"

#include <algorithm>
#include <functional>
#include <random>

#include "platform/platform.h"
#include "tests/platform/code_page.h"
#include "tests/sortie/sortie_fixture.h"

namespace sortie_test {
namespace {

class ObjectLists : public SortieBound {
protected:
    void TearDown() override {
        // Tests switch the code page, and resetting it keeps a double-byte page from leaking into
        // the next test.
        platform::SetCodePage(0);
        SortieBound::TearDown();
    }
    fake::FakeControl& List() { return Control(6, kKindList, 2); }
};

struct SortCase {
    const char* label;
    int codePage;
    std::vector<std::string> displayNames; // index order
    // The expected row texts, and the index behind each row in row order.
    std::vector<std::string> rows;
    std::vector<intptr_t> values;
};

TEST_F(ObjectLists, RowsFollowTheCodePageOrderAndEqualNamesKeepIndexOrder) {
    // Worked example: names b, A, a, B at indices 0 to 3 sort by byte value to A, B, a, b, so the
    // row list holds 1, 3, 2, 0; the tied Same rows keep indices 2 then 5.
    const SortCase cases[] = {
        {"capitals before small letters",
         0,
         {"b", "A", "a", "B"},
         {"A", "B", "a", "b"},
         {1, 3, 2, 0}},
        {"equal names",
         0,
         {"K", "B", "Same", "C", "Z", "Same"},
         {"B", "C", "K", "Same", "Same", "Z"},
         {1, 3, 0, 2, 5, 4}},
        {"prefix sorts first",
         0,
         {"Eagle II", "Eagle", "Eagle I"},
         {"Eagle", "Eagle I", "Eagle II"},
         {1, 2, 0}},
        {"high bytes after ASCII",
         0,
         {"\xC9t\xE9", "Zulu", "zulu"},
         {"Zulu", "zulu", "\xC9t\xE9"},
         {1, 2, 0}},
        // Double-byte characters compare as one unsigned 16-bit value, after every ASCII text;
        // a trail byte that looks like "\" or a letter is no separate character.
        {"code page 932",
         932,
         {"\x83\x41", "Zero", "\x82\xA0", "alpha", "\x95\x5C", "\x83\x41"},
         {"Zero", "alpha", "\x82\xA0", "\x83\x41", "\x83\x41", "\x95\x5C"},
         {1, 3, 2, 0, 5, 4}},
    };
    Bind();
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(platform::SetCodePage(c.codePage), 1);
        // Each case rebuilds the aircraft so that only its own names are listed.
        aircraft->entries.clear();
        for (size_t i = 0; i < c.displayNames.size(); ++i) {
            aircraft->AddAircraft("n" + std::to_string(i), c.displayNames[i], 1950, 2000);
        }
        CursorList rows;
        List().Clear();
        // No filters: 0 for available-only, and -1 for both year and mission type.
        FillAircraftList(&List(), 0, -1, &rows, -1);
        EXPECT_EQ(RowTexts(List()), c.rows);
        EXPECT_EQ(Values(rows), c.values);
    }
}

TEST_F(ObjectLists, MapRowsAreSortedTheSameWay) {
    shell.terrains.entries.clear();
    for (const char* name : {"b", "A", "a", "B"}) {
        AddTerrain(shell, name, name);
    }
    Bind();
    CursorList rows;
    FillMapList(&List(), &rows, 0);
    // The same capitals-first byte order the aircraft list uses.
    EXPECT_EQ(RowTexts(List()), (std::vector<std::string>{"A", "B", "a", "b"}));
    EXPECT_EQ(Values(rows), (std::vector<intptr_t>{1, 3, 2, 0}));
}

struct FilterCase {
    const char* label;
    // A filter is off when onlyAvailable is 0, year is -1 or missionType is -1.
    int32_t onlyAvailable;
    int32_t year;
    int32_t missionType;
    std::vector<std::string> rows;
};

TEST_F(ObjectLists, AircraftFiltersAreTriedInOrderAndOnlyWhenAsked) {
    aircraft->entries.clear();
    aircraft->AddAircraft("a", "Alpha", 1960, 1980).missionTypes = {1};
    // A one-year service, 1970 to 1970, that drops out when only available aircraft are asked for.
    auto& bravo = aircraft->AddAircraft("b", "Bravo", 1970, 1970);
    bravo.available = false;
    bravo.missionTypes = {1, 4};
    aircraft->AddAircraft("c", "Charlie", 1971, 1990).missionTypes = {4};
    // No display name: this entry is left out of every case.
    aircraft->AddAircraft("d", "", 1900, 2100).hasDisplayName = false;
    aircraft->AddAircraft("e", "Echo", 1900, 2100).record.clear();   // no record: never listed
    aircraft->AddAircraft("f", "Foxtrot", -5, 3).missionTypes = {1}; // years read as signed

    // Years are inclusive at both ends: 1970 keeps Alpha (1960 to 1980) and Bravo (1970 to 1970),
    // 1981 is one past Alpha's last year, 1969 is one before Bravo's and Charlie's first, and year
    // 0 lies only inside Foxtrot's -5 to 3.
    const FilterCase cases[] = {
        {"everything", 0, -1, -1, {"Alpha", "Bravo", "Charlie", "Foxtrot"}},
        {"available only", 1, -1, -1, {"Alpha", "Charlie", "Foxtrot"}},
        {"year inside, and a one-year service", 0, 1970, -1, {"Alpha", "Bravo"}},
        {"last year one short", 0, 1981, -1, {"Charlie"}},
        {"first year one late", 0, 1969, -1, {"Alpha"}},
        {"negative years", 0, 0, -1, {"Foxtrot"}},
        {"mission type", 0, -1, 4, {"Bravo", "Charlie"}},
        {"all three", 1, 1975, 1, {"Alpha"}},
    };
    Bind();
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.label);
        shell.journal.Clear();
        CursorList rows;
        List().Clear();
        FillAircraftList(&List(), c.onlyAvailable, c.year, &rows, c.missionType);
        EXPECT_EQ(RowTexts(List()), c.rows);
        // A filter's query is made only when that filter is on.
        EXPECT_EQ(Calls("AircraftObject.IsAvailable") != 0, c.onlyAvailable != 0);
        EXPECT_EQ(Calls("AircraftObject.SupportsMissionType") != 0, c.missionType != -1);
        if (c.onlyAvailable != 0) {
            // An unavailable aircraft is not asked anything further.
            EXPECT_FALSE(shell.journal.Contains("AircraftObject.GetRecord(1)"));
        }
    }
}

TEST_F(ObjectLists, HiddenTerrainsAreLeftOutUnlessAskedFor) {
    shell.terrains.entries.clear();
    AddTerrain(shell, "t0", "Desert", true);
    AddTerrain(shell, "t1", "Coast");
    AddTerrain(shell, "t2", "", true);
    // With no display name, t2 is dropped before the hidden check is made, in both fills.
    shell.terrains.entries.back().hasDisplayName = false;
    AddTerrain(shell, "t3", "Arctic");
    Bind();

    CursorList rows;
    FillMapList(&List(), &rows, 0);
    EXPECT_EQ(RowTexts(List()), (std::vector<std::string>{"Arctic", "Coast"}));
    // Rows hold terrain indices: Arctic is 3, Coast is 1, and hidden Desert is absent.
    EXPECT_EQ(Values(rows), (std::vector<intptr_t>{3, 1}));
    EXPECT_FALSE(shell.journal.Contains("TER.IsHidden(2)")) << "no display name: not asked";

    shell.journal.Clear();
    CursorList all;
    List().Clear();
    // With hidden terrains included, the hidden flag is not queried at all.
    FillMapList(&List(), &all, 1);
    EXPECT_EQ(RowTexts(List()), (std::vector<std::string>{"Arctic", "Coast", "Desert"}));
    EXPECT_EQ(Calls("TER.IsHidden"), 0u);
}

TEST_F(ObjectLists, ReadingTheSelectionGivesTheIndexAndInternalName) {
    Bind();
    CursorList rows;
    FillAircraftList(&List(), 1, -1, &rows, -1); // Phantom(2), Tomcat(0), Warthog(1)
    ASSERT_EQ(Values(rows), (std::vector<intptr_t>{2, 0, 1}));

    struct Case {
        const char* label;
        int32_t row;
        bool withBuffer;
        int32_t expected;
        const char* name; // none: the buffer keeps its canary
    };
    // Row 1 is Tomcat, index 0, internal name f14a; without a buffer the index is still returned.
    const Case cases[] = {
        {"no selection", -1, true, -1, nullptr},
        {"second row", 1, true, 0, "f14a"},
        {"last row", 2, true, 1, "a10a"},
        {"no buffer", 0, false, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        List().SelectItem(c.row);
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(
            ReadSelectedAircraft(&List(), &rows, c.withBuffer ? buffer : nullptr, sizeof buffer),
            c.expected);
        if (c.name != nullptr) {
            EXPECT_STREQ(buffer, c.name);
        } else {
            EXPECT_EQ(buffer[0], '#');
        }
    }

    // A selected row the row list does not cover, and a row list older than the shell's list.
    List().AddItem("extra");
    List().SelectItem(3);
    EXPECT_EQ(ReadSelectedAircraft(&List(), &rows, nullptr, 0), -1);
    rows.Seek(0);
    // An index of 7 matches no listed aircraft, so the read gives -1 and leaves the buffer
    // untouched.
    rows.cursor->value = 7;
    List().SelectItem(0);
    char buffer[8] = "keep";
    EXPECT_EQ(ReadSelectedAircraft(&List(), &rows, buffer, sizeof buffer), -1);
    EXPECT_STREQ(buffer, "keep");
}

TEST_F(ObjectLists, ReadingTheMapSelection) {
    Bind();
    CursorList rows;
    FillMapList(&List(), &rows, 0); // Coast(1), Desert(0)
    char buffer[260] = "keep";
    // With nothing selected the read fails and the buffer keeps its old text.
    EXPECT_EQ(ReadSelectedMap(&List(), &rows, buffer, sizeof buffer), -1);
    EXPECT_STREQ(buffer, "keep");
    List().SelectItem(1);
    EXPECT_EQ(ReadSelectedMap(&List(), &rows, buffer, sizeof buffer), 0);
    // Row 1 is Desert, terrain 0, and the buffer receives its internal name.
    EXPECT_STREQ(buffer, "desert");
    // Pins the number of terrain service acquisitions across the fill and the two reads.
    EXPECT_EQ(shell.journal.Count("Shell.AcquireService(TER)"), 3);
}

TEST_F(ObjectLists, SelectingAMapByName) {
    Bind();
    CursorList rows;
    FillMapList(&List(), &rows, 0); // Coast(1), Desert(0); "test" is hidden
    struct Case {
        const char* name;
        int32_t terrain;
        int32_t row;
    };
    // Matching ignores case; a hidden, unknown or empty name selects the first row and returns its
    // terrain, 1.
    const Case cases[] = {
        {"DESERT", 0, 1}, {"coast", 1, 0}, {"test", 1, 0}, {"nowhere", 1, 0}, {"", 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        List().SelectItem(-1);
        EXPECT_EQ(SelectMapByName(&List(), &rows, c.name), c.terrain);
        EXPECT_EQ(List().selected, c.row);
    }

    CursorList none;
    fake::FakeControl& empty = Control(6, kKindList, 9);
    shell.journal.Clear();
    // With no rows there is nothing to fall back on: the result is -1 and no selection call is
    // made.
    EXPECT_EQ(SelectMapByName(&empty, &none, "desert"), -1);
    EXPECT_EQ(Calls(empty.name + ".SelectItem"), 0u);
}

// What one fill showed: the rows, the row list and the shell calls (MEM aside) in order.
struct FillResult {
    std::vector<std::string> rows;
    std::vector<intptr_t> values;
    std::vector<std::string> calls;
    // Allocations made and allocations refused by the fake memory during one fill.
    int allocations = 0;
    int failures = 0;
};

// Random display names over a few stems, in mixed case, often repeated, some with double-byte
// characters of code page 932 (whose trail bytes include "\" and letters).
std::string RandomName(std::mt19937& random) {
    static const char* const pieces[] = {"a", "A", "b",        "B",        "Zz",       "z",
                                         "-", " ", "\x83\x41", "\x82\xA0", "\x95\x5C", "\x81\x40"};
    std::string name;
    // Zero to three pieces, so empty names occur too.
    const int length = static_cast<int>(random() % 4);
    for (int k = 0; k < length; ++k) {
        name += pieces[random() % (sizeof pieces / sizeof pieces[0])];
    }
    return name;
}

// The sorted fill must give what the insertion gives (which the fill falls back on when its
// block cannot be had): same rows, same row list, same calls in the same order, in a single-byte
// and a double-byte code page.
TEST_F(ObjectLists, SortedFillMatchesTheInsertionOnRandomCandidates) {
    Bind();
    // A fixed seed makes every round reproducible.
    std::mt19937 random(20261212);
    auto fill = [&](bool withBlock, const std::function<void(::Control*, CursorList*)>& run) {
        // Each path gets its own control, so the two fills never see each other's rows.
        fake::FakeControl& control = Control(6, kKindList, withBlock ? 3 : 4);
        control.Clear();
        shell.journal.Clear();
        shell.memory.allocations = 0;
        shell.memory.failures = 0;
        shell.memory.failAt = withBlock ? 0 : 1; // the block is the fill's first allocation
        CursorList rows;
        run(&control, &rows);
        shell.memory.failAt = 0;
        FillResult out{
            RowTexts(control), Values(rows), {}, shell.memory.allocations, shell.memory.failures};
        for (const std::string& call : shell.journal.entries) {
            // The two runs use controls of their own: compare the calls, not the control names.
            out.calls.push_back(call.rfind(control.name, 0) == 0 ? call.substr(control.name.size())
                                                                 : call);
        }
        return out;
    };
    // The single-byte default and the double-byte page 932.
    for (int codePage : {0, 932}) {
        ScopedCodePage page(codePage);
        ASSERT_TRUE(page.ok());
        for (int round = 0; round < 40; ++round) {
            const std::string trace =
                "code page " + std::to_string(codePage) + ", round " + std::to_string(round);
            SCOPED_TRACE(trace);
            // Up to 79 candidates, with zero candidates included.
            const int n = static_cast<int>(random() % 80);
            aircraft->entries.clear();
            shell.terrains.entries.clear();
            for (int i = 0; i < n; ++i) {
                const std::string name = RandomName(random);
                auto& entry = aircraft->AddAircraft("n" + std::to_string(i), name,
                                                    static_cast<int16_t>(1950 + random() % 20),
                                                    static_cast<int16_t>(1965 + random() % 20));
                entry.available = random() % 5 != 0;
                entry.hasDisplayName = random() % 9 != 0;
                entry.missionTypes = {static_cast<int32_t>(random() % 3)};
                // Each terrain gets the aircraft's name and display-name flag, so both fillers
                // sort the same names.
                AddTerrain(shell, "t" + std::to_string(i), name, random() % 4 == 0);
                shell.terrains.entries.back().hasDisplayName = entry.hasDisplayName;
            }
            const int32_t onlyAvailable = static_cast<int32_t>(random() % 2);
            // Each filter is off half of the time.
            const int32_t year =
                random() % 2 == 0 ? -1 : static_cast<int32_t>(1960 + random() % 15);
            const int32_t missionType = random() % 2 == 0 ? -1 : static_cast<int32_t>(random() % 3);
            const int32_t includeHidden = static_cast<int32_t>(random() % 2);
            const std::function<void(::Control*, CursorList*)> runs[] = {
                [&](::Control* c, CursorList* r) {
                    FillAircraftList(c, onlyAvailable, year, r, missionType);
                },
                [&](::Control* c, CursorList* r) { FillMapList(c, r, includeHidden); },
            };
            for (const auto& run : runs) {
                const FillResult sorted = fill(true, run);
                const FillResult inserted = fill(false, run);
                EXPECT_EQ(sorted.rows, inserted.rows);
                EXPECT_EQ(sorted.values, inserted.values);
                EXPECT_EQ(sorted.calls, inserted.calls);
                // Each run took the path it was meant to: one block plus the row nodes, or the
                // refused block and then the insertion's nodes.
                EXPECT_EQ(sorted.failures, 0);
                // Worked example: five listed rows mean six allocations, one block and five nodes;
                // with no candidates nothing is allocated or refused.
                EXPECT_EQ(sorted.allocations,
                          n > 0 ? static_cast<int>(sorted.values.size()) + 1 : 0);
                EXPECT_EQ(inserted.failures, n > 0 ? 1 : 0);
            }
        }
    }
}

// With the block had but the row nodes running out, the rows shown and the row list stay in step:
// row k shows the display name of the k-th index.
TEST_F(ObjectLists, RowsAndRowListStayInStepWhenNodesRunOut) {
    aircraft->entries.clear();
    // Indices 0 to 4 hold d, b, e, a, c, so the sorted order is a(3), b(1), c(4), d(0), e(2).
    for (const char* name : {"d", "b", "e", "a", "c"}) {
        aircraft->AddAircraft(name, name, 1950, 2000);
    }
    Bind();
    for (int failAt = 1; failAt <= 7; ++failAt) {
        SCOPED_TRACE("allocations fail from " + std::to_string(failAt));
        shell.memory.allocations = 0;
        shell.memory.failAt = failAt;
        // Every allocation from failAt on fails, not only that one.
        shell.memory.failFromThenOn = true;
        CursorList rows;
        List().Clear();
        FillAircraftList(&List(), 0, -1, &rows, -1);
        shell.memory.failAt = 0;
        const std::vector<intptr_t> values = Values(rows);
        const std::vector<std::string> texts = RowTexts(List());
        ASSERT_EQ(texts.size(), values.size());
        for (size_t k = 0; k < values.size(); ++k) {
            EXPECT_EQ(texts[k], aircraft->entries[static_cast<size_t>(values[k])].displayName);
        }
        // Whatever is listed is in order, and nothing is lost once the allocator recovers.
        EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end()));
        // failAt 1 refuses the block and the fallback's nodes alike, so nothing is listed; from 2
        // on the block succeeds and failAt - 2 nodes follow, so failAt 4 lists two rows, at most
        // five.
        EXPECT_EQ(texts.size(),
                  failAt == 1 ? 0u : std::min<size_t>(5, static_cast<size_t>(failAt - 2)));
    }
}

TEST_F(ObjectLists, NoAircraftClassListsNothing) {
    // Withholding the OBJ service leaves the fillers without an aircraft class.
    shell.withheld.insert("OBJ");
    Bind();
    CursorList rows;
    FillAircraftList(&List(), 1, -1, &rows, -1);
    EXPECT_TRUE(List().rows.empty());
    EXPECT_EQ(ReadSelectedAircraft(&List(), &rows, nullptr, 0), -1);
}

} // namespace
} // namespace sortie_test
