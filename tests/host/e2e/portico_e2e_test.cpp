// The real main-screen plug-in in the shell: the roster on disk after an entry, and what each
// choice posts and does.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "framework/contract.h"
#include "tests/host/game_folder.h"

namespace host {
namespace {

// Builds the bytes of a pilot file. The record is zeroed, and each name is copied to at most
// kNameSize - 1 bytes, so its last byte stays zero and the name stays terminated.
std::string PilotFile(const char* last, const char* first) {
    PilotRecord record;
    std::memset(&record, 0, sizeof record);
    std::strncpy(record.lastName, last, PilotRecord::kNameSize - 1);
    std::strncpy(record.firstName, first, PilotRecord::kNameSize - 1);
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// One roster scenario: the roster text written before the entry, the pilot files present in
// pilots/, and the values expected on disk afterwards.
struct RosterCase {
    const char* name;
    const char* roster;
    std::vector<const char*> pilotFiles;
    // section, key, expected text on disk after one entry ("<absent>" for none)
    std::vector<std::array<const char*, 3>> expected;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const RosterCase& row, std::ostream* os) {
    *os << row.name;
}

class RosterTest : public ::testing::TestWithParam<RosterCase> {};

TEST_P(RosterTest, EntryLeavesTheRosterInOrder) {
    const RosterCase& c = GetParam();
    GameFolder folder;
    // An empty `roster` text still creates the file, empty.
    folder.Write("pilots/roster.ini", c.roster);
    for (const char* file : c.pilotFiles) {
        // Each listed pilot file gets the same record; the cases turn on which files exist.
        folder.Write(std::string("pilots/") + file, PilotFile("Holm", "Tove"));
    }
    auto session = OpenSession(folder, PORTICO_PLUGIN);
    ASSERT_EQ(session->RunStep("load Main", "test"), kExitOk);
    // Leaving the screen ends the entry, and the roster is then checked as it stands on disk.
    ASSERT_EQ(session->RunStep("leave", "test"), kExitOk);
    for (const auto& e : c.expected) {
        SCOPED_TRACE(std::string(e[0]) + " " + e[1]);
        EXPECT_EQ(folder.Value("pilots/roster.ini", e[0], e[1]), e[2]);
    }
    // The message after << is evaluated only when the expectation fails, so `Breaches()[0]` is
    // read only when the list is non-empty.
    EXPECT_TRUE(session->Shell().Journal().Breaches().empty())
        << session->Shell().Journal().Breaches()[0];
    EXPECT_EQ(session->Finish(), kExitOk);
}

// An empty roster makes Pilot001 with id 1 and sets it current. With no pilot files, ids 1 and 2
// are passed over and Pilot003 is added with id 3. With both files present, Pilot002 lacks an id
// and gets 5 + 1 = 6, and no pilot is added or made current. Pilot001's id 9 still counts though
// its file is absent, so Pilot002 gets 10. A gap after Pilot001 ends the scan, so Pilot002 is made
// with id 2 and set current.
INSTANTIATE_TEST_SUITE_P(
    Portico, RosterTest,
    ::testing::Values(RosterCase{"EmptyRosterGetsThePlayerAsFirstPilot",
                                 "",
                                 {},
                                 {{"CurrentPilot", "PilotID", "1"},
                                  {"Pilot001", "PilotID", "1"},
                                  {"Pilot001", "Filename", "Pilot001.plt"},
                                  {"Pilot001", "DisplayName", "Ilona Varga"}}},
                      RosterCase{"NoPilotFileAddsTheNextPilot",
                                 "[Pilot001]\nPilotID=1\nFilename=Pilot001.plt\n"
                                 "[Pilot002]\nPilotID=2\nFilename=Pilot002.plt\n",
                                 {},
                                 {{"Pilot003", "PilotID", "3"},
                                  {"Pilot003", "Filename", "Pilot003.plt"},
                                  {"CurrentPilot", "PilotID", "3"}}},
                      RosterCase{"PresentPilotWithoutIdGetsTheNextId",
                                 "[Pilot001]\nPilotID=5\nFilename=Pilot001.plt\n"
                                 "[Pilot002]\nFilename=Pilot002.plt\n",
                                 {"Pilot001.plt", "Pilot002.plt"},
                                 {{"Pilot002", "PilotID", "6"},
                                  {"Pilot003", "PilotID", "<absent>"},
                                  {"CurrentPilot", "PilotID", "<absent>"}}},
                      RosterCase{"MissingPilotStillCountsForTheNextId",
                                 "[Pilot001]\nPilotID=9\nFilename=Pilot001.plt\n"
                                 "[Pilot002]\nFilename=Pilot002\n",
                                 {"Pilot002.plt"},
                                 {{"Pilot002", "PilotID", "10"}, {"Pilot001", "PilotID", "9"}}},
                      RosterCase{"GapEndsTheRoster",
                                 "[Pilot001]\nPilotID=1\nFilename=Pilot001.plt\n"
                                 "[Pilot003]\nPilotID=3\nFilename=Pilot003.plt\n",
                                 {"Pilot003.plt"},
                                 {{"Pilot002", "PilotID", "2"},
                                  {"Pilot002", "Filename", "Pilot002.plt"},
                                  {"CurrentPilot", "PilotID", "2"}}}),
    [](const ::testing::TestParamInfo<RosterCase>& row) { return row.param.name; });

// Fixes the exact bytes: CRLF endings, a blank line after each section, and the pilot's keys in
// name order.
TEST(PorticoEntryTest, FirstPilotRosterIsWrittenByteForByteWithCrLf) {
    GameFolder folder;
    auto session = OpenSession(folder, PORTICO_PLUGIN);
    ASSERT_EQ(session->RunStep("load Main", "test"), kExitOk);
    EXPECT_EQ(folder.Read("pilots/roster.ini"),
              "[CurrentPilot]\r\nPilotID=1\r\n\r\n"
              "[Pilot001]\r\nDisplayName=Ilona Varga\r\nFilename=Pilot001.plt\r\nPilotID=1\r\n"
              "\r\n");
    // The banner labels are up and the instant-action mission control is selected.
    ASSERT_EQ(session->Shell().Services().display.labels.size(), 2u);
    // The first of the two labels carries this text and is visible.
    EXPECT_EQ(session->Shell().Services().display.labels[0]->text, "v07.05.05");
    EXPECT_EQ(session->Shell().Services().display.labels[0]->visible, 1);
    EXPECT_EQ(session->Shell().Services().manager.missionControl, "MC_INSTANT_ACTION");
    // The menu counts one entry after a single load.
    EXPECT_EQ(session->Shell().Menu()->entries, 1);
    EXPECT_EQ(session->Finish(), kExitOk);
}

// The shell writes the current pilot's file as the game does: when the screen that made the
// pilot is left, or earlier when a script asks for it. With the file there, the next entry finds
// its pilot and keeps the roster as it is.
TEST(PorticoEntryTest, SecondEntryWithThePilotFileKeepsTheRoster) {
    // `step` follows "load Main". `screenAfter` is the screen expected afterwards, and "" means
    // none.
    struct Case {
        const char* name;
        const char* step; // after "load Main"
        const char* screenAfter;
    } const cases[] = {
        {"leaving the screen writes it", "leave", ""},
        {"a pilotfile step writes it earlier", "pilotfile", "Main"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder folder;
        auto session = OpenSession(folder, PORTICO_PLUGIN);
        ASSERT_EQ(session->RunStep("load Main", "test"), kExitOk);
        // Entering alone writes the roster but not the pilot file.
        EXPECT_FALSE(folder.Exists("pilots/Pilot001.plt"));
        ASSERT_EQ(session->RunStep(c.step, "test"), kExitOk);
        EXPECT_EQ(session->Shell().CurrentScreen(), c.screenAfter);
        ASSERT_TRUE(folder.Exists("pilots/Pilot001.plt"));
        EXPECT_EQ(folder.Read("pilots/Pilot001.plt").size(), sizeof(PilotRecord));
        // The roster after the first entry is kept and compared with the one after the second. An
        // equal roster shows the second entry found Pilot001 through its file and added no pilot.
        const std::string first = folder.Read("pilots/roster.ini");
        ASSERT_EQ(session->RunStep("load Main", "test"), kExitOk);
        EXPECT_EQ(folder.Read("pilots/roster.ini"), first);
        EXPECT_EQ(session->Finish(), kExitOk);
    }
}

// Main, Single Mission, Back, again and again: the pilot made on the first entry is the only one,
// however the main screen is left (another screen, a flight, the end of the session).
TEST(PorticoEntryTest, GoingBackAndForthNeverMakesANewPilot) {
    GameFolder folder;
    auto session = OpenSession(folder, PORTICO_PLUGIN);
    // "press 3" opens SingleMission and "key 1" returns to Main. "press 2" leaves for a flight,
    // and the last load enters Main again.
    ASSERT_TRUE(RunSteps(*session, {"load Main", "press 3", "key 1", "press 3", "key 1", "press 3",
                                    "key 1", "press 2", "load Main"}));
    EXPECT_EQ(session->Shell().CurrentScreen(), "Main");
    EXPECT_EQ(session->Finish(), kExitOk);
    // Only one pilot may exist after all those entries, and it is the current one.
    EXPECT_EQ(folder.Value("pilots/roster.ini", "Pilot001", "PilotID"), "1");
    EXPECT_EQ(folder.Value("pilots/roster.ini", "Pilot002", "PilotID"), "<absent>");
    EXPECT_EQ(folder.Value("pilots/roster.ini", "CurrentPilot", "PilotID"), "1");
    EXPECT_TRUE(folder.Exists("pilots/Pilot001.plt"));
}

// One main-screen choice: the step, the pair it must post, the mission control after it, the
// missions it creates and the screen it leaves the session on.
struct ChoiceCase {
    const char* name;
    const char* step;
    std::pair<int32_t, int32_t> posted;
    const char* missionControl; // after the choice
    int created;                // missions created by the choice
    const char* screenAfter;
};

void PrintTo(const ChoiceCase& row, std::ostream* os) {
    *os << row.name;
}

class ChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChoiceTest, PostsItsResultAndActs) {
    const ChoiceCase& c = GetParam();
    GameFolder folder;
    auto session = OpenSession(folder, PORTICO_PLUGIN);
    ASSERT_EQ(session->RunStep("load Main", "test"), kExitOk);
    // A marker value, so a choice that selects no mission control is seen to leave it untouched.
    session->Shell().Services().manager.missionControl = "none yet";
    ASSERT_EQ(session->RunStep(c.step, "test"), kExitOk);
    // A choice posts exactly one result.
    ASSERT_EQ(session->Shell().LastPosted().size(), 1u);
    EXPECT_EQ(session->Shell().LastPosted()[0], c.posted);
    EXPECT_EQ(session->Shell().Services().manager.missionControl, c.missionControl);
    EXPECT_EQ(session->Shell().Services().missions.created, c.created);
    EXPECT_EQ(session->Shell().CurrentScreen(), c.screenAfter);
    EXPECT_EQ(session->Finish(), kExitOk);
}

// Back and Exit both post (2, 1) and leave the screen. Instant Action posts (0, 1), selects its
// control, creates one mission and leaves. Choices 3 and 4 post (3, n) and select a control.
// Choices 5 and 6 post but stay on Main with no control selected. Choice 8 posts (0, 2) and
// leaves.
INSTANTIATE_TEST_SUITE_P(
    Portico, ChoiceTest,
    ::testing::Values(
        ChoiceCase{"BackKey", "key 1", {2, 1}, "none yet", 0, ""},
        ChoiceCase{"ExitButton", "press 1", {2, 1}, "none yet", 0, ""},
        ChoiceCase{"InstantAction", "press 2", {0, 1}, "MC_INSTANT_ACTION", 1, ""},
        ChoiceCase{"SingleMission", "press 3", {3, 3}, "MC_SINGLE_MISSION", 0, "SingleMission"},
        ChoiceCase{"Campaign", "press 4", {3, 4}, "MC_CAMPAIGN", 0, "Main"},
        ChoiceCase{"ChoiceFive", "press 5", {3, 5}, "none yet", 0, "Main"},
        ChoiceCase{"ChoiceSix", "press 6", {3, 6}, "none yet", 0, "Main"},
        ChoiceCase{"ChoiceEight", "press 8", {0, 2}, "none yet", 0, ""}),
    [](const ::testing::TestParamInfo<ChoiceCase>& row) { return row.param.name; });

TEST(PorticoChoiceTest, InstantActionCreatesTheMissionBeforePostingAndReleasesMsn) {
    GameFolder folder;
    auto session = OpenSession(folder, PORTICO_PLUGIN);
    ASSERT_EQ(session->RunStep("load Main", "test"), kExitOk);
    // Starts after the lines of the load, so only the choice's own calls are ordered.
    const size_t from = session->Shell().Journal().Lines().size();
    ASSERT_EQ(session->RunStep("press 2", "test"), kExitOk);
    std::vector<std::string> order;
    for (size_t i = from; i < session->Shell().Journal().Lines().size(); ++i) {
        const std::string& line = session->Shell().Journal().Lines()[i];
        // Marks are matched per journal line and collected in the order the lines appear.
        for (const char* mark : {"SelectMissionControl", "AcquireService(MSN)", "CreateMission",
                                 "ReleaseService(MSN)", "PostResult(0, 1)"}) {
            if (line.find(mark) != std::string::npos) {
                order.push_back(mark);
            }
        }
    }
    // The mission is created while MSN is held, MSN is released, and only then is the result
    // posted.
    EXPECT_EQ(order, (std::vector<std::string>{"SelectMissionControl", "AcquireService(MSN)",
                                               "CreateMission", "ReleaseService(MSN)",
                                               "PostResult(0, 1)"}));
    EXPECT_EQ(session->Finish(), kExitOk);
}

// Every allocation of the first entry fails in turn: nothing may crash, leak, break the
// contract or leave a roster on disk that cannot be read.
TEST(PorticoFaultInjectionTest, EachFailedAllocationLeavesTheContractAndRosterIntact) {
    for (int nth = 1; nth < 200; ++nth) {
        SCOPED_TRACE(testing::Message() << "allocation " << nth << " fails");
        GameFolder folder;
        auto session = OpenSession(folder, PORTICO_PLUGIN);
        // Arms the failure of the nth allocation for this run only; each run gets a fresh folder
        // and session.
        ASSERT_EQ(session->RunStep("failalloc MAIN " + std::to_string(nth), "test"), kExitOk);
        ASSERT_EQ(session->RunStep("load Main", "test"), kExitOk);
        ASSERT_EQ(session->RunStep("leave", "test"), kExitOk);
        // The journal says whether the nth allocation was reached at all.
        const bool injected = Mentions(session->Shell().Journal().Lines(), "(injected failure)");
        for (const std::string& breach : session->Shell().Journal().Breaches()) {
            ADD_FAILURE() << breach;
        }
        IniFile roster;
        const IniResult read =
            ParseIniFile(folder.Path("pilots/roster.ini").string().c_str(), &roster);
        // The roster on disk must still read without error, whatever failed.
        EXPECT_EQ(read.ok, 1) << read.message;
        EXPECT_EQ(session->Finish(), kExitOk);
        // A run with nothing injected means nth passed the entry's last allocation, so the loop
        // ends.
        if (!injected) {
            // At least five earlier runs must have had a failure injected, or the loop tested
            // nothing.
            EXPECT_GT(nth, 5); // the entry allocates, so some runs must have failed
            break;             // every allocation of the entry has had its turn
        }
    }
}

} // namespace
} // namespace host
