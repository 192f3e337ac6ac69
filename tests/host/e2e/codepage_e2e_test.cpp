// Both plug-ins in menuhost with the game running in code page 932: aircraft, terrains, saved
// missions and pilots named in double-byte characters, several of whose trail bytes have the
// value of a backslash.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/contract.h"
#include "platform/platform.h"
#include "tests/host/game_folder.h"

namespace host {
namespace {

// Double-byte characters of code page 932 (lead byte, trail byte).
const std::string kHyo = "\x95\x5C"; // trail byte is a backslash
const std::string kSo = "\x83\x5C";  // trail byte is a backslash
const std::string kZero = "\x97\xEB";
const std::string kSen = "\x90\xED";
const std::string kKi = "\x8B\x40";
const std::string kKita = "\x96\x6B";
const std::string kUmi = "\x8A\x43";
const std::string kSuna = "\x8D\xBB";

const std::string kFighter = kZero + kSen;            // internal name
const std::string kFighterShown = kZero + kSen + kKi; // display name
const std::string kJet = kHyo + kKi;                  // internal name
const std::string kJetShown = kSo + kKi;              // display name
const std::string kCoast = kKita + kUmi;              // terrain internal name
const std::string kCoastShown = kKita + " " + kUmi;   // terrain display name
const std::string kDesert = kHyo + kSuna;             // terrain internal name
const std::string kDesertShown = kSo + kSuna;         // terrain display name
const std::string kLastName = [] {                    // 70 bytes: 35 characters
    std::string name;
    for (int i = 0; i < 35; ++i) {
        name += kHyo;
    }
    return name;
}();
const std::string kFirstName = kSo + kKi;
#if defined(_WIN32)
// Windows reads file names in its own ANSI code page, which a test cannot switch.
const std::string kMission = "Night Patrol";
#else
const std::string kMission = kHyo + kUmi + " " + kSo; // a file name ending in a backslash byte
#endif

void WriteFixture(const GameFolder& folder) {
    folder.Write("objects/aircraft.ini", "[" + kFighter + "]\nDisplayName=" + kFighterShown +
                                             "\nFirstYear=1940\nLastYear=1945\nMissionTypes=0,1,2\n"
                                             "[" +
                                             kJet + "]\nDisplayName=" + kJetShown +
                                             "\nFirstYear=1950\nLastYear=1960\nMissionTypes=0,1\n");
    folder.Write("terrains/terrains.ini", "[" + kCoast + "]\nDisplayName=" + kCoastShown + "\n[" +
                                              kDesert + "]\nDisplayName=" + kDesertShown + "\n");
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path("missions"))) {
        std::filesystem::remove(entry.path());
    }
    folder.Write("missions/" + kMission + ".MSN",
                 "[Mission]\nAircraft=" + kJet + "\nMap=" + kDesert + "\nType=1\nYear=1955\n");
    folder.Write("options.ini", "[Pilot]\nLastName=" + kLastName + "\nFirstName=" + kFirstName +
                                    "\nCallsign=" + kSo + "\nService=" + kKita + "\n");
}

std::vector<std::string> Rows(Session& session, int32_t sub, int32_t list) {
    std::vector<std::string> rows;
    HostPage* page =
        session.Shell().Menu() != nullptr ? session.Shell().Menu()->SubMenu(sub) : nullptr;
    HostControl* c = page != nullptr ? page->Find(list, kKindList) : nullptr;
    if (c != nullptr) {
        for (const HostControl::Item& item : c->items) {
            rows.push_back(item.text);
        }
    }
    return rows;
}

std::string Text(Session& session, int32_t sub, int32_t index) {
    HostPage* page =
        session.Shell().Menu() != nullptr ? session.Shell().Menu()->SubMenu(sub) : nullptr;
    HostControl* c = page != nullptr ? page->Find(index, kKindText) : nullptr;
    return c != nullptr ? c->text : "<no control>";
}

TEST(CodePage932Test, DoubleByteNamesRunThroughBothPlugins) {
    GameFolder folder;
    WriteFixture(folder);
    SessionOptions options;
    options.gameDir = folder.Root();
    options.pluginFiles = {{"portico", PORTICO_PLUGIN}, {"sortie", SORTIE_PLUGIN}};
    options.viewEachStep = false;
    options.codePage = 932;
    const int own = platform::ActiveCodePage();
    Session session(options);
    std::string error;
    ASSERT_EQ(session.Open(&error), 1) << error;
    ASSERT_EQ(platform::ActiveCodePage(), 932);

    // The main screen makes the first pilot. Its record holds at most 63 bytes of the last name:
    // 31 whole characters, never the lead byte of a 32nd.
    ASSERT_TRUE(RunSteps(session, {"load Main"}));
    std::string cut;
    for (int i = 0; i < 31; ++i) {
        cut += kHyo;
    }
    EXPECT_EQ(folder.Value("pilots/roster.ini", "Pilot001", "DisplayName"), kFirstName + " " + cut);
    ASSERT_TRUE(RunSteps(session, {"pilotfile", "load Main"}));
    EXPECT_EQ(folder.Value("pilots/roster.ini", "Pilot002", "PilotID"), "<absent>");
    const std::string pilot = folder.Read("pilots/Pilot001.plt");
    ASSERT_EQ(pilot.size(), sizeof(PilotRecord));
    EXPECT_EQ(std::string(pilot.c_str() + 204), cut);

    // The setup page lists the aircraft and maps by their double-byte names, in the code
    // page's order; the mission made carries the internal names.
    ASSERT_TRUE(RunSteps(session, {"press 3"}));
    ASSERT_EQ(session.Shell().CurrentScreen(), "SingleMission");
    EXPECT_EQ(Rows(session, 6, 2), (std::vector<std::string>{kJetShown, kFighterShown}));
    std::vector<std::string> maps = Rows(session, 6, 4);
    std::sort(maps.begin(), maps.end());
    EXPECT_EQ(maps, (std::vector<std::string>{kDesertShown, kCoastShown}));
    ASSERT_TRUE(RunSteps(session, {"select 6 2 \"" + kJetShown + "\"",
                                   "select 6 4 \"" + kDesertShown + "\"", "press 5"}));
    const MissionView* created = session.Shell().Services().data.Missions()->Current();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->source, "created");
    EXPECT_EQ(created->aircraft, kJet);
    EXPECT_EQ(created->map, kDesert);
    EXPECT_EQ(created->year, 1950);
    EXPECT_EQ(folder.Value("options.ini", "SingleMission", "AircraftType"), kJet);
    EXPECT_EQ(folder.Value("options.ini", "SingleMission", "MissionMap"), kDesert);

    // The load page finds the saved mission by its double-byte file name and loads it.
    ASSERT_TRUE(RunSteps(session, {"load SingleMission", "press 3"}));
    EXPECT_EQ(Rows(session, 7, 2), (std::vector<std::string>{kMission}));
    EXPECT_EQ(Text(session, 7, 3), kJetShown);
    EXPECT_EQ(Text(session, 7, 5), kDesertShown);
    ASSERT_TRUE(RunSteps(session, {"press 5"}));
    EXPECT_EQ(session.Shell().Services().missions.loaded, 1);
    const MissionView* loaded = session.Shell().Services().data.Missions()->Current();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->source, kMission);
    EXPECT_EQ(loaded->year, 1955);
    EXPECT_EQ(folder.Value("options.ini", "SingleMission", "LoadMissionFilename"), kMission);

    EXPECT_EQ(session.Finish(), kExitOk);
    EXPECT_TRUE(session.Shell().Journal().Breaches().empty());
    EXPECT_TRUE(session.Shell().Journal().Errors().empty());
    EXPECT_TRUE(session.Shell().Journal().Warnings().empty());
    EXPECT_EQ(platform::ActiveCodePage(), own); // the session gives the process its own back
}

} // namespace
} // namespace host
