// Pilot roster upkeep: ids for pilots whose files exist, the first pilot, display names.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "portico/pilot_roster.h"
#include "tests/portico/portico_fixture.h"
#include "tests/support/trace_log.h"

namespace portico_test {
namespace {

// Each test here starts from the fixture's bound fake shell, an empty roster saved to a per-test
// scratch path, and empty options and menu documents.
class PilotRosterTest : public PorticoFixture {};

// One upkeep scenario: the roster to start from, the pilot files the fake file manager holds, how
// many times upkeep runs, and the full roster file expected afterwards.
struct UpkeepCase {
    const char* name;
    std::vector<Entry> roster;
    std::vector<std::string> files; // pilot files present
    // Running more than once shows whether a second entry repeats the work of the first, as the
    // two-missing-pilots case does by adding both Pilot003 and Pilot004.
    int runs;
    std::vector<std::string> saved; // the roster file after the last run
    // Whether a pilot was made, detected by the OPT service being acquired, since making the first
    // pilot reads the names from the options.
    bool createsPilot;
};

TEST_F(PilotRosterTest, Upkeep) {
    // Worked id examples: ids MAX-1 then MAX are followed by 1 and 2, the smallest unused ids; and
    // a missing pilot with id 9 still counts, so the next pilot gets 10.
    const UpkeepCase cases[] = {
        {"empty roster, no files: first pilot",
         {},
         {},
         1,
         {"[CurrentPilot]", "PilotID=1", "", "[Pilot001]", "DisplayName=Alex Doe",
          "Filename=Pilot001.plt", "PilotID=1", ""},
         true},
        {"two pilots whose files are missing: a third, made current, on every entry",
         {Int("CurrentPilot", "PilotID", 1), Str("Pilot001", "Filename", "Pilot001"),
          Int("Pilot001", "PilotID", 1), Str("Pilot002", "Filename", "Pilot002"),
          Int("Pilot002", "PilotID", 2)},
         {},
         2,
         {"[CurrentPilot]",
          "PilotID=4",
          "",
          "[Pilot001]",
          "Filename=Pilot001",
          "PilotID=1",
          "",
          "[Pilot002]",
          "Filename=Pilot002",
          "PilotID=2",
          "",
          "[Pilot003]",
          "DisplayName=Alex Doe",
          "Filename=Pilot003.plt",
          "PilotID=3",
          "",
          "[Pilot004]",
          "DisplayName=Alex Doe",
          "Filename=Pilot004.plt",
          "PilotID=4",
          ""},
         true},
        {"file present without id gets the next id",
         {Str("Pilot001", "Filename", "Pilot001"), Int("Pilot001", "PilotID", 5),
          Str("Pilot002", "Filename", "second.plt")},
         {"Pilots\\Pilot001.plt", "Pilots\\second.plt"},
         1,
         {"[Pilot001]", "Filename=Pilot001", "PilotID=5", "", "[Pilot002]", "Filename=second.plt",
          "PilotID=6", ""},
         false},
        {"next id counts pilots whose file is missing",
         {Str("Pilot001", "Filename", "Pilot001"), Int("Pilot001", "PilotID", 9),
          Str("Pilot002", "Filename", "Pilot002")},
         {"Pilots\\Pilot002.plt"},
         1,
         {"[Pilot001]", "Filename=Pilot001", "PilotID=9", "", "[Pilot002]", "Filename=Pilot002",
          "PilotID=10", ""},
         false},
        {"a gap ends the roster",
         {Str("Pilot001", "Filename", "Pilot001"), Str("Pilot003", "Filename", "Pilot003")},
         {"Pilots\\Pilot001.plt", "Pilots\\Pilot003.plt"},
         1,
         {"[Pilot001]", "Filename=Pilot001", "PilotID=1", "", "[Pilot003]", "Filename=Pilot003",
          ""},
         false},
        {"beyond a gap: the new pilot fills it, after a new CurrentPilot",
         {Str("Pilot001", "Filename", "Pilot001"), Int("Pilot001", "PilotID", 1),
          Str("Pilot003", "Filename", "Pilot003"), Int("Pilot003", "PilotID", 7)},
         {"Pilots\\Pilot003.plt"},
         1,
         {"[Pilot001]", "Filename=Pilot001", "PilotID=1", "", "[Pilot003]", "Filename=Pilot003",
          "PilotID=7", "", "[CurrentPilot]", "PilotID=2", "", "[Pilot002]", "DisplayName=Alex Doe",
          "Filename=Pilot002.plt", "PilotID=2", ""},
         true},
        {"ids run over the top of the range into the unused ones",
         {Int("Pilot001", "PilotID", INT32_MAX - 1), Str("Pilot001", "Filename", "a"),
          Str("Pilot002", "Filename", "b"), Str("Pilot003", "Filename", "c"),
          Str("Pilot004", "Filename", "d")},
         {"Pilots\\a.plt", "Pilots\\b.plt", "Pilots\\c.plt", "Pilots\\d.plt"},
         1,
         {"[Pilot001]", "PilotID=2147483646", "Filename=a", "", "[Pilot002]", "Filename=b",
          "PilotID=2147483647", "", "[Pilot003]", "Filename=c", "PilotID=1", "", "[Pilot004]",
          "Filename=d", "PilotID=2", ""},
         false},
        {"a new pilot after the largest id never takes it again",
         {Int("CurrentPilot", "PilotID", INT32_MAX), Str("Pilot001", "Filename", "Old"),
          Int("Pilot001", "PilotID", INT32_MAX), Str("Pilot001", "DisplayName", "Old Pilot")},
         {},
         1,
         {"[CurrentPilot]", "PilotID=1", "", "[Pilot001]", "Filename=Old", "PilotID=2147483647",
          "DisplayName=Old Pilot", "", "[Pilot002]", "DisplayName=Alex Doe",
          "Filename=Pilot002.plt", "PilotID=1", ""},
         true},
    };
    for (const UpkeepCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case clears both documents, the fake files and the journal, so neither sections nor
        // journal entries from an earlier case reach this one's checks.
        roster->DestroySections();
        roster->strings.Reset(32768);
        options->DestroySections();
        options->strings.Reset(32768);
        shell.files.files.clear();
        shell.journal.Clear();
        SetPlayer("Doe", "Alex", "Ace", "Navy");
        // The roster is only filled in memory here; the file on disk is compared after upkeep has
        // saved it.
        Fill(*roster, c.roster);
        for (const std::string& f : c.files) {
            // Only the paths matter to these cases; every file gets the same placeholder names.
            shell.files.Add(f, PilotFile("Filed", "Pilot"));
        }
        for (int run = 0; run < c.runs; ++run) {
            MaintainPilotRoster();
        }
        // Ini appends CRLF to each line, the form Save writes, so the comparison covers the whole
        // file byte for byte, section order included.
        EXPECT_EQ(ReadFile(rosterPath), Ini(c.saved));
        EXPECT_EQ(shell.journal.Contains("Shell.AcquireService(OPT)"), c.createsPilot);
        // Every service and document taken during upkeep must be given back, leaving only what the
        // fixture's binding holds.
        EXPECT_TRUE(HeldBeyondBinding().empty()) << shell.journal.Dump();
        EXPECT_TRUE(shell.Misuse().empty()) << shell.journal.Dump();
    }
}

// Pins the exact order of service calls when a first pilot is made on an empty roster, with
// nothing in between.
TEST_F(PilotRosterTest, FirstPilotCallSequence) {
    SetPlayer("Doe", "Alex", "Ace", "Navy");
    shell.journal.Clear();
    MaintainPilotRoster();
    const std::vector<std::string> expected = {
        // the upkeep, in the pilot directory
        "Shell.AcquireService(MMG)", "MMG.GetPilotDirectory(260)", "FMG.PushDirectory()",
        "MMG.LockPilotRoster()", "MMG.UnlockPilotRoster()", "Shell.ReleaseService(MMG)",
        // CreateFirstPilot reads the names
        "Shell.AcquireService(OPT)", "OPT.GetOptions()", "OPT.ReleaseOptions()",
        "Shell.ReleaseService(OPT)",
        // AddPilot
        "Shell.AcquireService(TXT)", "Shell.AcquireService(MMG)", "MMG.LockPilotRoster()",
        "TXT.FormatPilotName(Doe,Alex,260)", "Shell.AcquireService(OPT)", "OPT.GetOptions()",
        "OPT.ReleaseOptions()", "Shell.ReleaseService(OPT)", "MMG.UnlockPilotRoster()",
        "Shell.ReleaseService(MMG)", "Shell.ReleaseService(TXT)",
        // UpdatePilotDisplayName: the new pilot's file does not exist yet
        "Shell.AcquireService(TXT)", "Shell.AcquireService(MMG)", "MMG.LockPilotRoster()",
        "MMG.GetPilotDirectory(260)", "FMG.FileOpen(Pilots\\Pilot001.plt)",
        "TXT.FormatPilotName(Doe,Alex,260)", "MMG.UnlockPilotRoster()", "Shell.ReleaseService(MMG)",
        "Shell.ReleaseService(TXT)",
        // back to where the shell was
        "FMG.PopDirectory()"};
    // The three MMG.LockPilotRoster entries are the upkeep, AddPilot and UpdatePilotDisplayName;
    // each is paired with an unlock before its MMG release.
    EXPECT_EQ(shell.journal.entries, expected) << shell.journal.Dump();
    // Three lock calls in all, matching the three LockPilotRoster entries in the expected journal.
    EXPECT_EQ(shell.manager.locks, 3);
}

// AddPilot formats with the options' full 70-byte last name, but the display name is formatted
// again from the pilot record, whose field keeps only 63 bytes plus the terminator.
TEST_F(PilotRosterTest, LongLastNameIsCutByTheRecord) {
    const std::string last(70, 'L');
    SetPlayer(last, "Alex", "Ace", "Navy");
    MaintainPilotRoster();
    const std::vector<std::string> names = shell.journal.WithPrefix("TXT.FormatPilotName");
    EXPECT_EQ(names, (std::vector<std::string>{"TXT.FormatPilotName(" + last + ",Alex,260)",
                                               "TXT.FormatPilotName(" + std::string(63, 'L') +
                                                   ",Alex,260)"}));
    char display[260];
    // The stored display name comes from the second, cut call: "Alex " followed by 63 L.
    roster->GetString("Pilot001", "DisplayName", "", display, sizeof display, 0);
    EXPECT_EQ(std::string(display), "Alex " + std::string(63, 'L'));
}

// With every name empty a pilot is still made, with an empty DisplayName key rather than none.
TEST_F(PilotRosterTest, EmptyNamesStillMakeAPilot) {
    SetPlayer("", "", "", "");
    MaintainPilotRoster();
    EXPECT_EQ(ReadFile(rosterPath),
              Ini({"[CurrentPilot]", "PilotID=1", "", "[Pilot001]",
                   "DisplayName=", "Filename=Pilot001.plt", "PilotID=1", ""}));
}

// With the roster not lent nothing is saved, so the file stays absent and reads as empty. Without
// options the pilot is still made, with an empty display name.
TEST_F(PilotRosterTest, MissingDocumentsAreSkippedWithoutACrash) {
    struct Case {
        const char* name;
        bool roster;
        bool options;
        std::vector<std::string> saved;
    } const cases[] = {
        {"no roster lent", false, true, {}},
        {"no options lent",
         true,
         false,
         {"[CurrentPilot]", "PilotID=1", "", "[Pilot001]", "DisplayName=", "Filename=Pilot001.plt",
          "PilotID=1", ""}},
    };
    SetPlayer("Doe", "Alex", "Ace", "Navy");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is removed first, so an earlier case's save cannot pass for this one's.
        std::remove(rosterPath.c_str());
        // Setting the fake's document to null makes it lend nothing for that document.
        shell.manager.roster = c.roster ? roster.get() : nullptr;
        shell.options.options = c.options ? options.get() : nullptr;
        MaintainPilotRoster();
        EXPECT_EQ(ReadFile(rosterPath), Ini(c.saved));
        EXPECT_TRUE(HeldBeyondBinding().empty()) << shell.journal.Dump();
        EXPECT_TRUE(shell.Misuse().empty()) << shell.journal.Dump();
    }
}

// Every allocation of the first-pilot path refused in turn: the documents may miss entries, but
// nothing crashes, every lock and lend is given back and no block is left behind.
TEST_F(PilotRosterTest, FirstPilotSurvivesEveryRefusedAllocation) {
    // Run n refuses the n-th allocation counted from the start of that run. The loop ends at the
    // first run where nothing was refused, meaning the path made fewer than n allocations, so each
    // one has been refused once.
    for (int n = 1;; ++n) {
        SCOPED_TRACE(n);
        roster->DestroySections();
        roster->strings.Reset(32768);
        options->DestroySections();
        options->strings.Reset(32768);
        SetPlayer("Doe", "Alex", "Ace", "Navy");
        const int failuresBefore = shell.memory.failures;
        // failAt is set relative to the running allocation count, because that count keeps growing
        // across runs and resets.
        shell.memory.failAt = shell.memory.allocations + n;
        MaintainPilotRoster();
        // failAt is cleared straight after the call, so only MaintainPilotRoster's own allocations
        // can be refused.
        shell.memory.failAt = 0;
        EXPECT_TRUE(HeldBeyondBinding().empty()) << shell.journal.Dump();
        EXPECT_TRUE(shell.Misuse().empty()) << shell.journal.Dump();
        if (shell.memory.failures == failuresBefore) {
            // Requires more than three allocations on the path, so the loop cannot pass by
            // refusing next to nothing.
            EXPECT_GT(n, 3) << "refused allocations: " << n - 1;
            break;
        }
        // Bounds the loop if refusals kept happening on every run.
        ASSERT_LT(n, 200);
    }
    char display[260];
    roster->GetString("Pilot001", "DisplayName", "", display, sizeof display, 0);
    EXPECT_STREQ(display, "Alex Doe"); // the last run, with nothing refused, is complete
}

// A pilot folder so long that "<folder>\Pilot001.plt" does not fit 260 bytes: the cut path must
// not make the pilot look missing (which made a new pilot on every entry).
TEST_F(PilotRosterTest, APilotWhosePathDoesNotFitIsNeverTakenForMissing) {
    // "\\Pilot001.plt" adds 13 bytes to the folder. A folder of 245 gives 258 characters plus the
    // terminator, 259 bytes. A folder of 246 fills 260 exactly. A folder of 247 needs 261.
    struct Case {
        const char* name;
        size_t folderLength;
        bool fits;
    } const cases[] = {
        {"path fits with one byte to spare", 259 - 1 - 12 - 1, true},
        {"path fits exactly", 259 - 1 - 12, true},
        {"path one byte too long", 259 - 1 - 12 + 1, false},
        {"folder of 255 bytes", 255, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        roster->DestroySections();
        roster->strings.Reset(32768);
        shell.files.files.clear();
        std::remove(rosterPath.c_str());
        SetPlayer("Doe", "Alex", "Ace", "Navy");
        // "P" plus length-1 f's makes the folder exactly folderLength bytes long.
        const std::string folder = "P" + std::string(c.folderLength - 1, 'f');
        shell.manager.pilotDirectory = folder;
        shell.files.Add(folder + "\\Pilot001.plt", PilotFile("Filed", "Pilot"));
        Fill(*roster, {Str("Pilot001", "Filename", "Pilot001")});
        // The journal is cleared after setup, so the OPT check only sees what upkeep does.
        shell.journal.Clear();
        TraceLog traces;
        MaintainPilotRoster();
        EXPECT_FALSE(shell.journal.Contains("Shell.AcquireService(OPT)")) << "a pilot was made";
        // When the path fits, the present file earns id 1. When it does not, the pilot is left
        // without an id instead of being counted missing, and no pilot is added.
        EXPECT_EQ(ReadFile(rosterPath),
                  Ini(c.fits ? std::vector<std::string>{"[Pilot001]", "Filename=Pilot001",
                                                        "PilotID=1", ""}
                             : std::vector<std::string>{"[Pilot001]", "Filename=Pilot001", ""}));
        // The trace is expected exactly when the path is too long.
        EXPECT_EQ(traces.Has("The pilot file of Pilot001 does not fit"), !c.fits);
        EXPECT_TRUE(HeldBeyondBinding().empty()) << shell.journal.Dump();
    }
}

// Every allocation of AddPilot refused in turn, over a roster already on disk: the file holds
// either the old roster or the complete new pilot, never a part of it; a refusal is traced, and
// the next entry with memory to spare makes the pilot whole.
TEST_F(PilotRosterTest, AddingAPilotIsAllOrNothing) {
    // With newCurrentSection the CurrentPilot entry is dropped, so AddPilot must create that
    // section. It then lands after Pilot001 in the saved file.
    const std::vector<Entry> before = {Int("CurrentPilot", "PilotID", 1),
                                       Str("Pilot001", "Filename", "Gone"),
                                       Int("Pilot001", "PilotID", 1)};
    const std::string complete =
        Ini({"[CurrentPilot]", "PilotID=2", "", "[Pilot001]", "Filename=Gone", "PilotID=1", "",
             "[Pilot002]", "DisplayName=Alex Doe", "Filename=Pilot002.plt", "PilotID=2", ""});
    for (const bool newCurrentSection : {false, true}) {
        for (int n = 1;; ++n) {
            SCOPED_TRACE(std::string(newCurrentSection ? "no CurrentPilot, " : "") + "allocation " +
                         std::to_string(n));
            roster->DestroySections();
            roster->strings.Reset(32768);
            options->DestroySections();
            options->strings.Reset(32768);
            SetPlayer("Doe", "Alex", "Ace", "Navy");
            Fill(*roster, {before.begin() + (newCurrentSection ? 1 : 0), before.end()});
            // The roster is saved before each try, so "old" is a real file on disk for the failed
            // try to leave alone.
            ASSERT_EQ(roster->Save(nullptr), 1);
            const std::string old = ReadFile(rosterPath);
            TraceLog traces;
            const int failuresBefore = shell.memory.failures;
            shell.memory.failAt = shell.memory.allocations + n;
            AddPilot("Doe", "Alex", "Ace");
            shell.memory.failAt = 0;
            // A run that made fewer than n allocations refused none; that run is the complete one
            // and ends the inner loop.
            const bool refused = shell.memory.failures != failuresBefore;
            const std::string expected =
                newCurrentSection
                    ? Ini({"[Pilot001]", "Filename=Gone", "PilotID=1", "", "[CurrentPilot]",
                           "PilotID=2", "", "[Pilot002]", "DisplayName=Alex Doe",
                           "Filename=Pilot002.plt", "PilotID=2", ""})
                    : complete;
            const std::string now = ReadFile(rosterPath);
            // The file holds either the old bytes or the full new roster; any mix of the two
            // fails.
            EXPECT_TRUE(now == old || now == expected) << now;
            // A failed try must be traced, and a successful one must not be.
            EXPECT_EQ(now == old, traces.Has("Unable to add pilot Pilot002"));
            EXPECT_TRUE(HeldBeyondBinding().empty()) << shell.journal.Dump();
            if (now == old) {
                // A retry with no refusal must give exactly the expected file, so the failed try
                // left no stray section or key in the document.
                AddPilot("Doe", "Alex", "Ace"); // nothing of the refused try is left over
                EXPECT_EQ(ReadFile(rosterPath), expected);
            }
            if (!refused) {
                EXPECT_GT(n, 3) << "refused allocations: " << n - 1;
                break;
            }
            ASSERT_LT(n, 200);
        }
    }
}

// NextPilotId takes one more than the largest positive id among the sections before the first gap.
// When that largest id is INT32_MAX, it takes the smallest unused positive id instead.
TEST_F(PilotRosterTest, NextPilotId) {
    struct Case {
        const char* name;
        std::vector<Entry> roster;
        // Worked case: ids 2, MAX, 1 and 4 leave 3 as the smallest unused id, while a negative id
        // alone still yields 1.
        int32_t expected;
    } const cases[] = {
        {"empty", {}, 1},
        {"ids 3 and 7", {Int("Pilot001", "PilotID", 3), Int("Pilot002", "PilotID", 7)}, 8},
        {"no ids", {Str("Pilot001", "Filename", "a"), Str("Pilot002", "Filename", "b")}, 1},
        {"negative id", {Int("Pilot001", "PilotID", -5)}, 1},
        {"beyond a gap", {Int("Pilot001", "PilotID", 2), Int("Pilot003", "PilotID", 9)}, 3},
        {"one below the top", {Int("Pilot001", "PilotID", INT32_MAX - 1)}, INT32_MAX},
        {"top of the range: smallest unused", {Int("Pilot001", "PilotID", INT32_MAX)}, 1},
        {"top of the range, low ids taken",
         {Int("Pilot001", "PilotID", 2), Int("Pilot002", "PilotID", INT32_MAX),
          Int("Pilot003", "PilotID", 1), Int("Pilot004", "PilotID", 4)},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the sections are destroyed between cases; the string pool is not reset here.
        roster->DestroySections();
        Fill(*roster, c.roster);
        EXPECT_EQ(NextPilotId(roster.get()), c.expected);
    }
}

// The result is 1 with the matching section name, or 0 with "Pilot001". Without a CurrentPilot
// section the current id is taken as 1. Sections past a gap are not searched.
TEST_F(PilotRosterTest, FindCurrentPilotSection) {
    struct Case {
        const char* name;
        std::vector<Entry> roster;
        int found;
        const char* section;
    } const cases[] = {
        {"empty roster", {}, 0, "Pilot001"},
        {"no CurrentPilot: id 1 is current",
         {Int("Pilot001", "PilotID", 2), Int("Pilot002", "PilotID", 1)},
         1,
         "Pilot002"},
        {"no CurrentPilot and no id 1", {Int("Pilot001", "PilotID", 2)}, 0, "Pilot001"},
        {"current id 7",
         {Int("CurrentPilot", "PilotID", 7), Int("Pilot001", "PilotID", 3),
          Int("Pilot002", "PilotID", 7)},
         1,
         "Pilot002"},
        {"current id only beyond a gap",
         {Int("CurrentPilot", "PilotID", 7), Int("Pilot001", "PilotID", 3),
          Int("Pilot003", "PilotID", 7)},
         0,
         "Pilot001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        roster->DestroySections();
        Fill(*roster, c.roster);
        char out[260];
        // The buffer is filled with 'x' first, so the string comparison proves a terminated name
        // is written even when nothing is found.
        std::memset(out, 'x', sizeof out);
        EXPECT_EQ(FindCurrentPilotSection(roster.get(), out, sizeof out), c.found);
        EXPECT_STREQ(out, c.section);
    }
}

// Section names past three digits ("Pilot1000") are found like the first ones.
TEST_F(PilotRosterTest, FindCurrentPilotSectionInALongRoster) {
    // Sections Pilot001 to Pilot1234 with ids 5001 to 6234. "%03d" pads only up to three digits,
    // so Pilot1000 onward are four digits long.
    std::vector<Entry> entries;
    char name[32];
    for (int i = 1; i <= 1234; ++i) {
        std::snprintf(name, sizeof name, "Pilot%03d", i);
        entries.push_back(Int(name, "PilotID", 5000 + i));
    }
    Fill(*roster, entries);
    // The ids checked sit at each digit boundary of the section name.
    for (int i : {1, 9, 10, 99, 100, 999, 1000, 1234}) {
        SCOPED_TRACE(i);
        roster->SetInt("CurrentPilot", "PilotID", 5000 + i);
        std::snprintf(name, sizeof name, "Pilot%03d", i);
        char out[260];
        EXPECT_EQ(FindCurrentPilotSection(roster.get(), out, sizeof out), 1);
        EXPECT_STREQ(out, name);
    }
}

TEST_F(PilotRosterTest, DisplayNameFromThePilotFile) {
    // The record is filled with X, with four unterminated 64-byte runs at offsets 76, 140, 204 and
    // 268. The last two are where PilotFile puts the last and first names.
    std::string unterminated(sizeof(PilotRecord), 'X');
    unterminated.replace(76, 64, std::string(64, 'C'));
    unterminated.replace(140, 64, std::string(64, 'S'));
    unterminated.replace(204, 64, std::string(64, 'L'));
    unterminated.replace(268, 64, std::string(64, 'F'));
    struct Case {
        const char* name;
        // An empty string adds no file, which tests the no-file case.
        std::string file; // empty: no file
        bool openable;
        const char* last;
        const char* first;
    } const cases[] = {
        {"well-formed file", PilotFile("Smith", "John"), true, "Smith", "John"},
        {"fields without terminators", unterminated, true, nullptr, nullptr},
        {"short file keeps the rest of the record", std::string(210, 'L'), true, "LLLLLL", "Alex"},
        {"file cannot be opened", PilotFile("Smith", "John"), false, "Doe", "Alex"},
        {"no file", "", true, "Doe", "Alex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        roster->DestroySections();
        shell.files.files.clear();
        shell.files.unopenable.clear();
        Fill(*roster, {Int("CurrentPilot", "PilotID", 4), Str("Pilot001", "Filename", "Ace"),
                       Int("Pilot001", "PilotID", 4)});
        if (!c.file.empty()) {
            shell.files.Add("Pilots\\Ace.plt", c.file);
        }
        if (!c.openable) {
            shell.files.unopenable.insert("Pilots\\Ace.plt");
        }
        // The record is static, so it is cleared and given "Doe"/"Alex" again for every case.
        static PilotRecord record;
        std::memset(&record, 0, sizeof record);
        CopyText(record.lastName, "Doe", sizeof record.lastName);
        CopyText(record.firstName, "Alex", sizeof record.firstName);
        shell.journal.Clear();
        UpdatePilotDisplayName(&record);

        // A null expectation means the 64-byte run cut to 63 bytes.
        const std::string last = c.last != nullptr ? c.last : std::string(63, 'L');
        const std::string first = c.first != nullptr ? c.first : std::string(63, 'F');
        // The name is formatted exactly once, from the file's names when it could be read, else
        // from the record's.
        EXPECT_EQ(shell.journal.WithPrefix("TXT.FormatPilotName"),
                  std::vector<std::string>{"TXT.FormatPilotName(" + last + "," + first + ",260)"});
        // Each of the four fields must end with a terminator at its last byte, even when the file
        // held none.
        for (const char* field :
             {record.callsign, record.service, record.lastName, record.firstName}) {
            EXPECT_EQ(field[PilotRecord::kNameSize - 1], '\0');
        }
        char display[260];
        roster->GetString("Pilot001", "DisplayName", "", display, sizeof display, 0);
        EXPECT_EQ(std::string(display), first + " " + last);
        EXPECT_TRUE(HeldBeyondBinding().empty()) << shell.journal.Dump();
    }
}

// CurrentPilot names id 9 but the only pilot has id 4, so no pilot is current.
TEST_F(PilotRosterTest, NoCurrentPilotChangesNothing) {
    Fill(*roster, {Int("CurrentPilot", "PilotID", 9), Str("Pilot001", "Filename", "Ace"),
                   Int("Pilot001", "PilotID", 4)});
    shell.files.Add("Pilots\\Ace.plt", PilotFile("Smith", "John"));
    static PilotRecord record;
    std::memset(&record, 0, sizeof record);
    UpdatePilotDisplayName(&record);
    // No pilot file is opened, no display name is written, nothing is saved, and the roster lend
    // is returned.
    EXPECT_FALSE(shell.journal.Contains("FMG.FileOpen(Pilots\\Ace.plt)"));
    EXPECT_EQ(roster->HasKey("Pilot001", "DisplayName"), 0);
    EXPECT_EQ(ReadFile(rosterPath), ""); // not saved
    EXPECT_EQ(shell.ledger.Outstanding(host::LentDocument::PilotRoster), 0u);
}

} // namespace
} // namespace portico_test
