/*
 * Tests GameData loading a game folder of INI catalogues and mission files, and the services it
 * hands out for them: the object service with its aircraft list, the terrain service and the
 * mission store. Each fixture writes the files under its folder first, and each test then calls
 * Load itself, so a test can change the files before loading. The tests check catalogue entries,
 * the binary aircraft and current-mission records read byte by byte at fixed offsets,
 * case-insensitive lookups, per-entry errors, and missions read, loaded or created against the
 * aircraft and terrains installed. MissionTest lends the store client memory under the tag "SMSN"
 * so the details blocks it hands out can be counted, and takes that memory back at teardown.
 */
#include "host/data/game_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "host/ini/ini_document.h"
#include "tests/host/data_fixture.h"

namespace {

// FJ-4 has a year range and three mission types written with irregular spacing; TX-2 is
// unavailable, has a negative first year, a second range and its own ObjectValue, and no
// MissionTypes key, which the test expects to mean all 17 types; Ghost has no display name, an
// empty MissionTypes and a second range whose count is set to 0.
const char kAircraft[] = "[FJ-4]\n"
                         "DisplayName=Fury Jet\n"
                         "FirstYear=1955\n"
                         "LastYear=1970\n"
                         "MissionTypes=0, 1,4\n"
                         "\n"
                         "[TX-2]\n"
                         "DisplayName=Trainer\n"
                         "Available=0\n"
                         "FirstYear=-5\n"
                         "SecondFirstYear=1990\n"
                         "SecondLastYear=2010\n"
                         "ObjectValue=1001\n"
                         "\n"
                         "[Ghost]\n"
                         "MissionTypes=\n"
                         "SecondFirstYear=1980\n"
                         "SecondRangeCount=0\n";

// NORTHCOAST is shown, Range is hidden, and Blank has no keys at all.
const char kTerrains[] = "[NORTHCOAST]\nDisplayName=North Coast\n"
                         "[Range]\nDisplayName=Test Range\nHidden=1\n"
                         "[Blank]\n";

// Two bytes little-endian, taken as signed: bytes 0xA3 0x07 give 1955, and 0xFB 0xFF give -5.
int16_t Int16At(const uint8_t* record, int offset) {
    return static_cast<int16_t>(record[offset] | (record[offset + 1] << 8));
}

// Built from the highest byte down, so the byte at the offset is the least significant: 1002 is
// held as 0xEA 0x03 0x00 0x00.
int32_t Int32At(const uint8_t* record, int offset) {
    uint32_t bits = 0;
    for (int i = 3; i >= 0; --i) {
        bits = (bits << 8) | record[offset + i];
    }
    return static_cast<int32_t>(bits);
}

class GameDataTest : public HostDataTest {
protected:
    // Both catalogues are written for every test; loading is left to the test so it can change the
    // files first.
    void SetUp() override {
        HostDataTest::SetUp();
        Write("objects/aircraft.ini", kAircraft);
        Write("terrains/terrains.ini", kTerrains);
    }

    IniResult LoadFolder() { return data.Load(dir.string().c_str()); }

    // The aircraft list of the loaded folder.
    AircraftList& Aircraft() { return data.Objects()->Aircraft(); }

    GameData data;
};

TEST_F(GameDataTest, AircraftCatalogueEntries) {
    ASSERT_EQ(LoadFolder().ok, 1);
    ObjectList* list = nullptr;
    ObjectService* objects = data.Objects();
    // The class list found by name must be the same object the aircraft list is.
    objects->GetClassList(objects->FindClass("AircraftObject"), &list);
    ASSERT_EQ(list, &Aircraft());
    ASSERT_EQ(list->Count(), 3);

    struct Expect {
        const char* name;
        const char* display; // none when absent
        int available;
        uint32_t types; // bits 0..16
        int32_t objectValue;
    };
    // An explicit ObjectValue is kept, and the other entries take the next free values in file
    // order: TX-2 holds 1001, so FJ-4 gets 1002 and Ghost 1003.
    const Expect expected[] = {
        {"FJ-4", "Fury Jet", 1, (1u << 0) | (1u << 1) | (1u << 4), 1002}, // 1001 taken by TX-2
        {"TX-2", "Trainer", 0, 0x1FFFF, 1001},
        {"Ghost", nullptr, 1, 0, 1003},
    };
    for (int i = 0; i < 3; ++i) {
        const Expect& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_STREQ(list->GetName(i), e.name);
        if (e.display == nullptr) {
            EXPECT_EQ(list->GetDisplayName(i), nullptr);
        } else {
            EXPECT_STREQ(list->GetDisplayName(i), e.display);
        }
        EXPECT_EQ(list->IsAvailable(i), e.available);
        // Runs one step past each end of the mission types, so -1 and kMissionTypeCount must give
        // 0; for FJ-4, with bits 0, 1 and 4 set, type 4 gives 1 and type 2 gives 0.
        for (int t = -1; t <= kMissionTypeCount; ++t) {
            const int flies = t >= 0 && t < kMissionTypeCount ? (e.types >> t) & 1u : 0;
            EXPECT_EQ(list->SupportsMissionType(i, t, 0), flies) << "type " << t;
        }
        EXPECT_EQ(Aircraft().Entry(i)->objectValue, e.objectValue);
        // A known object value maps to itself; an unknown one, such as 0, 1004 or -1, gives 0.
        EXPECT_EQ(list->LookupMissionObject(e.objectValue), e.objectValue);
    }
    EXPECT_EQ(list->LookupMissionObject(0), 0);
    EXPECT_EQ(list->LookupMissionObject(1004), 0);
    EXPECT_EQ(list->LookupMissionObject(-1), 0);
}

TEST_F(GameDataTest, AircraftRecordHoldsSignedYearsAtFixedOffsets) {
    ASSERT_EQ(LoadFolder().ok, 1);
    struct Expect {
        int index;
        int16_t first, last, secondFirst, secondLast, count;
    };
    // Absent years read as 0; a second range sets the count to 1 unless the file gives the count.
    const Expect expected[] = {
        {0, 1955, 1970, 0, 0, 0},
        {1, -5, 0, 1990, 2010, 1}, // a second range sets the count
        {2, 0, 0, 1980, 0, 0},     // unless the file says otherwise
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.index);
        const uint8_t* record = nullptr;
        ASSERT_EQ(Aircraft().GetRecord(e.index, &record), 1);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(Int16At(record, kAircraftFirstYearOffset), e.first);
        EXPECT_EQ(Int16At(record, kAircraftLastYearOffset), e.last);
        EXPECT_EQ(Int16At(record, kAircraftSecondFirstYearOffset), e.secondFirst);
        EXPECT_EQ(Int16At(record, kAircraftSecondLastYearOffset), e.secondLast);
        EXPECT_EQ(Int16At(record, kAircraftSecondRangeCountOffset), e.count);
        // Every byte before the first year must be zero.
        for (int b = 0; b < kAircraftFirstYearOffset; ++b) {
            ASSERT_EQ(record[b], 0) << "byte " << b;
        }
    }
    // With no place to put the pointer, the call reports 0.
    EXPECT_EQ(Aircraft().GetRecord(1, nullptr), 0);
    // A record, once lent, stays where it is: the plug-ins keep the pointer.
    const uint8_t* first = nullptr;
    const uint8_t* again = nullptr;
    ASSERT_EQ(Aircraft().GetRecord(1, &first), 1);
    ASSERT_EQ(Aircraft().GetRecord(1, &again), 1);
    EXPECT_EQ(first, again);
}

TEST_F(GameDataTest, LookupsIgnoreCaseAndOutOfRangeIsSafe) {
    ASSERT_EQ(LoadFolder().ok, 1);
    ObjectService* objects = data.Objects();
    TerrainService* terrains = data.Terrains();
    // Class names match ignoring case; an unknown name or null gives -1.
    EXPECT_EQ(objects->FindClass("aircraftOBJECT"), kAircraftClassId);
    EXPECT_EQ(objects->FindClass("ShipObject"), -1);
    EXPECT_EQ(objects->FindClass(nullptr), -1);
    ObjectList* list = &Aircraft();
    // The list pointer starts non-null so the test sees an unknown class id set it to null.
    objects->GetClassList(99, &list);
    EXPECT_EQ(list, nullptr);

    struct Lookup {
        const char* name;
        int32_t aircraft;
        int32_t terrain;
    };
    // Names must match whole, ignoring case: a prefix, a trailing space, an empty name and null
    // all give -1, and aircraft and terrain names do not cross over.
    const Lookup lookups[] = {{"fj-4", 0, -1},       {"TX-2", 1, -1},  {"GHOST", 2, -1},
                              {"northcoast", -1, 0}, {"RANGE", -1, 1}, {"", -1, -1},
                              {nullptr, -1, -1},     {"FJ-", -1, -1},  {"FJ-4 ", -1, -1}};
    for (const Lookup& l : lookups) {
        SCOPED_TRACE(l.name != nullptr ? l.name : "(none)");
        EXPECT_EQ(Aircraft().FindByName(l.name), l.aircraft);
        EXPECT_EQ(terrains->FindByName(l.name), l.terrain);
    }
    // -1, one past the last of three, and far out; the record pointer starts non-null so the test
    // sees it cleared.
    for (int32_t bad : {-1, 3, 1000}) {
        SCOPED_TRACE(bad);
        const uint8_t* record = reinterpret_cast<const uint8_t*>(&bad);
        EXPECT_EQ(Aircraft().GetRecord(bad, &record), 0);
        EXPECT_EQ(record, nullptr);
        EXPECT_EQ(Aircraft().GetDisplayName(bad), nullptr);
        EXPECT_STREQ(Aircraft().GetName(bad), "");
        EXPECT_EQ(Aircraft().IsAvailable(bad), 0);
        EXPECT_EQ(terrains->GetDisplayName(bad), nullptr);
        EXPECT_STREQ(terrains->GetName(bad), "");
        EXPECT_EQ(terrains->IsHidden(bad), 0);
    }
}

TEST_F(GameDataTest, TerrainCatalogueEntries) {
    ASSERT_EQ(LoadFolder().ok, 1);
    TerrainService* terrains = data.Terrains();
    // All three terrains count, the hidden one and the blank one too.
    ASSERT_EQ(terrains->Count(), 3);
    EXPECT_STREQ(terrains->GetDisplayName(0), "North Coast");
    EXPECT_EQ(terrains->IsHidden(0), 0);
    EXPECT_STREQ(terrains->GetName(1), "Range");
    EXPECT_EQ(terrains->IsHidden(1), 1);
    EXPECT_EQ(terrains->GetDisplayName(2), nullptr);
}

// One broken catalogue text and what its load must report: the line named, a fragment of the
// message, and how many entries stay.
struct CatalogueError {
    const char* label;
    const char* file; // relative to the game folder
    std::string text; // a good entry "[Good]" follows it
    int line;
    const char* fragment;
    int kept; // entries of the file in service afterwards; -1: the file is refused as a whole
};

// An entry in error is left out and named with its file, line and what to do; the other entries
// of the file are read. A file that is not INI text is refused whole and the catalogues loaded
// before stay in service.
TEST_F(GameDataTest, CatalogueErrorsNameFileLineAndLeaveOutOnlyTheirEntry) {
    ASSERT_EQ(LoadFolder().ok, 1);
    const CatalogueError cases[] = {
        {"misspelt key", "objects/aircraft.ini", "[A]\nDisplayName=A\nDisplayNmae=B\n", 3,
         "unknown key DisplayNmae in [A]; known keys are", 1},
        {"year beyond 16 bits", "objects/aircraft.ini", "[A]\nFirstYear=40000\n", 2,
         "FirstYear of [A] is \"40000\"; write a whole number from -32768 to 32767", 1},
        {"year with text", "objects/aircraft.ini", "[A]\nLastYear=1970s\n", 2, "LastYear of [A]",
         1},
        {"years reversed", "objects/aircraft.ini", "[A]\nFirstYear=1980\nLastYear=1970\n", 1,
         "FirstYear 1980 after LastYear 1970", 1},
        {"mission type 17", "objects/aircraft.ini", "[A]\nMissionTypes=1,17\n", 2,
         "holds \"17\"; list mission types 0 to 16", 1},
        {"repeated object value", "objects/aircraft.ini",
         "[A]\nObjectValue=5\n[B]\nObjectValue=5\n", 3, "repeats ObjectValue 5", 2},
        {"availability not a flag", "objects/aircraft.ini", "[A]\nAvailable=yes\n", 2,
         "Available of [A]", 1},
        {"duplicate aircraft", "objects/aircraft.ini", "[A]\n[a]\n", 2, "duplicate section [a]",
         -1},
        {"aircraft name too long", "objects/aircraft.ini",
         "[A]\n[" + std::string(MissionHeader::kNameSize, 'N') + "]\n", 2,
         "section name is longer than 259 bytes", 2},
        {"terrain name too long", "terrains/terrains.ini",
         "[" + std::string(MissionHeader::kNameSize, 'T') + "]\n", 1,
         "section name is longer than 259 bytes", 1},
        {"terrain flag", "terrains/terrains.ini", "[T]\nHidden=2\n", 2, "Hidden of [T]", 1},
        {"terrain key", "terrains/terrains.ini", "[T]\nName=x\n", 2, "unknown key Name in [T]", 1},
    };
    for (const CatalogueError& c : cases) {
        SCOPED_TRACE(c.label);
        // Both files are restored and loaded again before each case, so no case depends on the one
        // before.
        Write("objects/aircraft.ini", kAircraft);
        Write("terrains/terrains.ini", kTerrains);
        ASSERT_EQ(LoadFolder().ok, 1);
        // "[Good]" follows the broken text, so the test can see reading go on after the error.
        Write(c.file, c.text + "[Good]\n");
        const IniResult result = LoadFolder();
        // The place the message must name, "/objects/aircraft.ini:3: " for the misspelt key.
        const std::string where = "/" + std::string(c.file) + ":" + std::to_string(c.line) + ": ";
        const bool aircraft = std::string(c.file) == "objects/aircraft.ini";
        // A file refused whole fails the load with its line, and the catalogues of the previous
        // load stay at three entries each.
        if (c.kept < 0) {
            EXPECT_EQ(result.ok, 0);
            EXPECT_EQ(result.line, c.line);
            EXPECT_NE(result.message.find(where), std::string::npos) << result.message;
            EXPECT_NE(result.message.find(c.fragment), std::string::npos) << result.message;
            EXPECT_EQ(Aircraft().Count(), 3);
            EXPECT_EQ(data.Terrains()->Count(), 3);
            continue;
        }
        EXPECT_EQ(result.ok, 1) << result.message;
        // Exactly one entry is left out, with its one message.
        ASSERT_EQ(data.Skipped().size(), 1u);
        const std::string& message = data.Skipped()[0];
        EXPECT_NE(message.find(where), std::string::npos) << message;
        EXPECT_NE(message.find(c.fragment), std::string::npos) << message;
        EXPECT_NE(message.find("left out"), std::string::npos) << message;
        // For the repeated object value, A and Good stay and B is left out, so 2.
        EXPECT_EQ(aircraft ? Aircraft().Count() : data.Terrains()->Count(), c.kept);
        EXPECT_GE(aircraft ? Aircraft().FindByName("Good") : data.Terrains()->FindByName("Good"),
                  0);
    }
}

TEST_F(GameDataTest, MissingCatalogueSaysWhatAFolderNeeds) {
    // Without terrains.ini the load fails as not found, and an empty folder path fails too.
    std::filesystem::remove(dir / "terrains" / "terrains.ini");
    const IniResult result = LoadFolder();
    EXPECT_EQ(result.ok, 0);
    EXPECT_EQ(result.notFound, 1);
    EXPECT_NE(result.message.find("terrains.ini: cannot open"), std::string::npos)
        << result.message;
    EXPECT_NE(result.message.find("every game folder needs"), std::string::npos);
    EXPECT_EQ(data.Load("").ok, 0);
}

class MissionTest : public GameDataTest {
protected:
    void SetUp() override {
        GameDataTest::SetUp();
        // Dawn Patrol has every field and details, with names in other cases than the catalogues';
        // lower.msn has a lower-case extension and no type, date or details; Lost names an
        // aircraft not installed; Broken has type 17; Long has a 300-character aircraft name.
        Write("missions/Dawn Patrol.MSN", "[Mission]\nAircraft=fj-4\nMap=NorthCoast\nType=4\n"
                                          "Year=1962\nMonth=6\nDay=14\nTime=1\nWeather=2\n"
                                          "AirActivity=3\nAirDefenseActivity=1\n"
                                          "Details=Strike the bridge at first light.\n");
        Write("missions/lower.msn", "[Mission]\nAircraft=TX-2\nMap=Range\n");
        Write("missions/Lost.MSN", "[Mission]\nAircraft=ZZ-9\nMap=NORTHCOAST\n");
        Write("missions/Broken.MSN", "[Mission]\nAircraft=FJ-4\nMap=NORTHCOAST\nType=17\n");
        Write("missions/Long.MSN",
              "[Mission]\nAircraft=" + std::string(300, 'L') + "\nMap=NORTHCOAST\n");
        ASSERT_EQ(LoadFolder().ok, 1);
        missions = data.Missions();
        // Details blocks come from the shell's memory under this tag, so LiveBlocks can count
        // them.
        missions->SetClientMemory(&shell.memory, "SMSN");
    }

    void TearDown() override {
        // The memory is taken back from the store before the fixture tears down.
        missions->SetClientMemory(nullptr, nullptr);
        GameDataTest::TearDown();
    }

    MissionStore* missions = nullptr;
};

TEST_F(MissionTest, HeaderIsFilledAndDetailsGoToTheClientTag) {
    MissionHeader header;
    // 0xCD in every byte shows any field the read leaves unwritten.
    std::memset(&header, 0xCD, sizeof header);
    missions->ReadMissionHeader("Dawn Patrol", &header);
    EXPECT_EQ(header.reserved0, 0);
    EXPECT_EQ(header.missionType, 4);
    // Names are copied as the mission file writes them, not as the catalogue does.
    EXPECT_STREQ(header.aircraftName, "fj-4");
    EXPECT_STREQ(header.mapName, "NorthCoast");
    for (int32_t reserved : header.reserved528) {
        EXPECT_EQ(reserved, 0);
    }
    EXPECT_EQ(header.date.year, 1962);
    EXPECT_EQ(header.date.month, 6);
    EXPECT_EQ(header.date.day, 14);
    // Names are zero-filled after the text, so nothing of the old contents shows.
    EXPECT_EQ(header.aircraftName[MissionHeader::kNameSize - 1], 0);
    ASSERT_NE(header.details, nullptr);
    EXPECT_STREQ(header.details, "Strike the bridge at first light.");
    // One live block, the details; the caller owns it and frees it.
    EXPECT_EQ(shell.memory.LiveBlocks("SMSN"), 1);
    EXPECT_TRUE(shell.memory.IsLive(header.details));
    shell.memory.Free(header.details);

    // Without details, or without client memory, no block is handed out.
    missions->ReadMissionHeader("LOWER", &header); // the file is lower.msn
    EXPECT_STREQ(header.aircraftName, "TX-2");
    EXPECT_EQ(header.details, nullptr);
    // Without a date the month reads 1.
    EXPECT_EQ(header.date.month, 1);
    missions->SetClientMemory(nullptr, nullptr);
    missions->ReadMissionHeader("Dawn Patrol", &header);
    EXPECT_STREQ(header.mapName, "NorthCoast");
    EXPECT_EQ(header.details, nullptr);
    // No block is left once the details are freed and none is handed out without memory.
    EXPECT_EQ(shell.memory.LiveBlocks("SMSN"), 0);
}

TEST_F(MissionTest, UnreadableOrUnsafeNamesLeaveAnEmptyHeader) {
    // A file whose type is out of range, a missing file, an empty name, paths with either
    // separator, wildcards and null; each must leave the header cleared and an error set.
    const char* names[] = {"Broken",           "Absent", "",  "..\\missions\\Lost",
                           "../missions/Lost", "Lo?t",   "*", nullptr};
    for (const char* name : names) {
        SCOPED_TRACE(name != nullptr ? name : "(none)");
        MissionHeader header;
        std::memset(&header, 0xCD, sizeof header);
        missions->ReadMissionHeader(name, &header);
        EXPECT_EQ(header.missionType, 0);
        EXPECT_STREQ(header.aircraftName, "");
        EXPECT_STREQ(header.mapName, "");
        EXPECT_EQ(header.date.year, 0);
        EXPECT_EQ(header.date.month, 1);
        EXPECT_EQ(header.date.day, 1);
        EXPECT_EQ(header.details, nullptr);
        EXPECT_FALSE(missions->LastError().empty());
    }
    // A null header must be accepted too.
    missions->ReadMissionHeader("Broken", nullptr); // no crash
    MissionHeader header{};
    missions->ReadMissionHeader("Broken", &header);
    // The error names the file, line, key and section of the bad type.
    EXPECT_NE(missions->LastError().find("Broken.MSN:4: Type of [Mission]"), std::string::npos)
        << missions->LastError();
}

TEST_F(MissionTest, RelativeFolderSurvivesADirectoryChange) {
    const std::filesystem::path before = std::filesystem::current_path();
    // Loaded as "." from the game folder; the read after moving into missions must still find
    // lower.msn.
    std::filesystem::current_path(dir);
    GameData relative;
    const IniResult result = relative.Load(".");
    std::filesystem::current_path(dir / "missions"); // as the load page does while listing
    MissionHeader header{};
    relative.Missions()->ReadMissionHeader("lower", &header);
    // The working directory is restored before any assertion, so a failing ASSERT cannot leave the
    // process elsewhere.
    std::filesystem::current_path(before);
    ASSERT_EQ(result.ok, 1) << result.message;
    EXPECT_STREQ(header.aircraftName, "TX-2") << relative.Missions()->LastError();
}

// The folder is indexed once for many reads; files added, removed or replaced by a directory
// afterwards (within the folder stamp's resolution too) are still seen as they are now.
TEST_F(MissionTest, ReadsFollowTheFolderAsItChanges) {
    MissionHeader header{};
    missions->ReadMissionHeader("Dawn Patrol", &header); // indexes the folder
    EXPECT_STREQ(header.aircraftName, "fj-4");

    Write("missions/New.msn", "[Mission]\nAircraft=NEW-1\nMap=Range\n");
    std::filesystem::remove(dir / "missions" / "Dawn Patrol.MSN");
    std::filesystem::remove(dir / "missions" / "lower.msn");
    // A directory now has the name of a mission file and must not be read as one.
    std::filesystem::create_directory(dir / "missions" / "lower.msn");
    struct Case {
        const char* name;
        const char* aircraft; // "" when nothing can be read
    };
    // A new file is found, a removed file or a directory reads nothing, and lost is found ignoring
    // case.
    const Case cases[] = {{"NEW", "NEW-1"}, {"Dawn Patrol", ""}, {"lower", ""}, {"lost", "ZZ-9"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(&header, 0xCD, sizeof header);
        missions->ReadMissionHeader(c.name, &header);
        EXPECT_STREQ(header.aircraftName, c.aircraft);
        EXPECT_EQ(header.details, nullptr);
        // When nothing could be read, the error names the mission asked for.
        if (c.aircraft[0] == '\0') {
            EXPECT_NE(missions->LastError().find(c.name), std::string::npos);
        }
    }
}

TEST_F(MissionTest, OverlongNamesAreCutAndTerminated) {
    MissionHeader header;
    std::memset(&header, 0xCD, sizeof header);
    missions->ReadMissionHeader("Long", &header);
    // The name is cut to kNameSize - 1 characters and terminated, and the map after it is still
    // read.
    EXPECT_EQ(std::strlen(header.aircraftName), static_cast<size_t>(MissionHeader::kNameSize - 1));
    EXPECT_STREQ(header.mapName, "NORTHCOAST");
}

TEST_F(MissionTest, LoadingMakesTheMissionCurrent) {
    // The record pointer starts non-null so the test sees it set to null.
    const uint8_t* record = reinterpret_cast<const uint8_t*>(this);
    missions->GetCurrentMission(&record);
    EXPECT_EQ(record, nullptr); // none before any mission
    EXPECT_EQ(missions->Current(), nullptr);

    // The name is matched ignoring case and kept as given in the source.
    EXPECT_EQ(missions->LoadSavedMission("dawn patrol"), 1);
    missions->GetCurrentMission(&record);
    ASSERT_NE(record, nullptr);
    // The current-mission record holds the aircraft's object value, FJ-4's 1002, as a
    // little-endian 32-bit integer.
    EXPECT_EQ(Int32At(record, kCurrentMissionObjectOffset), 1002);
    EXPECT_EQ(Aircraft().LookupMissionObject(Int32At(record, kCurrentMissionObjectOffset)), 1002);
    const MissionView* current = missions->Current();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->source, "dawn patrol");
    EXPECT_EQ(current->timeOfDay, 1);
    EXPECT_EQ(current->weather, 2);
    EXPECT_EQ(current->airActivity, 3);
    EXPECT_EQ(current->airDefenseActivity, 1);
    EXPECT_EQ(missions->DescribeCurrentMission(),
              "saved mission dawn patrol: type 4, aircraft fj-4 (Fury Jet), map NorthCoast (North "
              "Coast), date 1962-06-14, time of day 1, weather 2, air activity 3, air-defence "
              "activity 1, object value 1002, details: Strike the bridge at first light.");

    // A mission whose aircraft is not installed, or that cannot be read, is not loaded and the
    // current mission stays.
    for (const char* name : {"Lost", "Broken", "Absent", "../x"}) {
        SCOPED_TRACE(name);
        // Each refused load keeps Dawn Patrol as the current mission.
        EXPECT_EQ(missions->LoadSavedMission(name), 0);
        EXPECT_EQ(missions->Current()->source, "dawn patrol");
    }
    // The error left is that of "../x", the last tried.
    EXPECT_NE(missions->LastError().find("not a plain file name"), std::string::npos);
    EXPECT_EQ(missions->LoadSavedMission("Lost"), 0);
    // Lost is tried again to read its own error.
    EXPECT_EQ(missions->LastError(), "aircraft ZZ-9 is not installed");
    EXPECT_EQ(shell.memory.LiveBlocks("SMSN"), 0); // loading hands out no block
}

MissionSettings Settings(const char* aircraft, const char* map) {
    // Starts zeroed and copies at most size - 1 bytes, so each name stays terminated.
    MissionSettings s{};
    s.header.missionType = 1;
    std::strncpy(s.header.aircraftName, aircraft, sizeof s.header.aircraftName - 1);
    std::strncpy(s.header.mapName, map, sizeof s.header.mapName - 1);
    s.header.date = {1968, 1, 1};
    s.timeOfDay = 7;
    s.weather = 5;
    s.airActivity = 3;
    s.airDefenseActivity = 2;
    return s;
}

TEST_F(MissionTest, CreateMissionDecodesSettings) {
    MissionSettings s = Settings("FJ-4", "NORTHCOAST");
    ASSERT_EQ(missions->CreateMission(&s), 1);
    const MissionView* m = missions->Current();
    ASSERT_NE(m, nullptr);
    // A created mission has "created" as its source, and the aircraft's object value in its
    // record.
    EXPECT_EQ(m->source, "created");
    EXPECT_EQ(m->missionType, 1);
    EXPECT_EQ(m->aircraft, "FJ-4");
    EXPECT_EQ(m->map, "NORTHCOAST");
    EXPECT_EQ(m->year, 1968);
    EXPECT_EQ(m->timeOfDay, 7);
    EXPECT_EQ(m->weather, 5);
    EXPECT_EQ(m->airActivity, 3);
    EXPECT_EQ(m->airDefenseActivity, 2);
    const uint8_t* record = nullptr;
    missions->GetCurrentMission(&record);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Int32At(record, kCurrentMissionObjectOffset), 1002);

    // Indexes outside their tables are recorded as random (0).
    s.timeOfDay = 8;
    // Each value is outside its table; the created mission records each as 0.
    s.weather = -1;
    s.airActivity = 4;
    s.airDefenseActivity = 99;
    ASSERT_EQ(missions->CreateMission(&s), 1);
    EXPECT_EQ(missions->Current()->timeOfDay, 0);
    EXPECT_EQ(missions->Current()->weather, 0);
    EXPECT_EQ(missions->Current()->airActivity, 0);
    EXPECT_EQ(missions->Current()->airDefenseActivity, 0);
}

TEST_F(MissionTest, CreateMissionRefusesWhatCannotBeFlown) {
    struct Refused {
        const char* label;
        MissionSettings settings;
        const char* error;
    };
    Refused cases[] = {
        {"unknown aircraft", Settings("ZZ-9", "NORTHCOAST"), "aircraft ZZ-9 is not installed"},
        {"unknown map", Settings("FJ-4", "MOON"), "map MOON is not installed"},
        {"type 17", Settings("FJ-4", "NORTHCOAST"), "mission type 17 is outside 0..16"},
        {"month 13", Settings("FJ-4", "NORTHCOAST"), "is not a date"},
        {"unterminated names", Settings("FJ-4", "NORTHCOAST"), "is not installed"},
    };
    // Each case breaks one field after Settings built it.
    cases[2].settings.header.missionType = 17;
    cases[3].settings.header.date.month = 13;
    // Both names are filled to the end, with no terminator.
    std::memset(cases[4].settings.header.aircraftName, 'A', MissionHeader::kNameSize);
    std::memset(cases[4].settings.header.mapName, 'M', MissionHeader::kNameSize);

    // A good mission first, so each refusal can be seen keeping TX-2 current.
    MissionSettings good = Settings("TX-2", "Range");
    ASSERT_EQ(missions->CreateMission(&good), 1);
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(missions->CreateMission(&c.settings), 0);
        EXPECT_NE(missions->LastError().find(c.error), std::string::npos) << missions->LastError();
        EXPECT_EQ(missions->Current()->aircraft, "TX-2");
    }
}

TEST_F(MissionTest, CreateMissionWithoutSettingsTakesTheDefaults) {
    ASSERT_EQ(missions->CreateMission(nullptr), 1);
    const MissionView* m = missions->Current();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->aircraft, "FJ-4");  // first available aircraft with a display name
    EXPECT_EQ(m->map, "NORTHCOAST"); // first shown terrain with a display name
    EXPECT_EQ(m->missionType, 0);    // its first type
    EXPECT_EQ(m->year, 1955);        // its first year
    EXPECT_EQ(m->month, 1);
    EXPECT_EQ(m->day, 1);
}

} // namespace

namespace {

// The bundled game folder loads cleanly and holds the cases the plug-ins' lists are tried on.
TEST_F(HostDataTest, SampleGameFolderLoadsAndCoversTheListCases) {
    // The bundled folder must load and hold at least one of each list case the plug-ins are tried
    // on.
    GameData data;
    const IniResult result = data.Load(MENU_SAMPLE_GAME_DIR);
    ASSERT_EQ(result.ok, 1) << result.message;
    AircraftList& aircraft = data.Objects()->Aircraft();
    int unavailable = 0, secondRange = 0, noDisplayName = 0, sharedDisplayName = 0;
    std::map<std::string, int> displayNames;
    for (int32_t i = 0; i < aircraft.Count(); ++i) {
        const AircraftEntry* e = aircraft.Entry(i);
        unavailable += e->available ? 0 : 1;
        secondRange += e->secondRangeCount > 0 ? 1 : 0;
        noDisplayName += e->hasDisplayName ? 0 : 1;
        // A display name counts as shared once, when its second holder is seen.
        if (e->hasDisplayName && ++displayNames[e->displayName] == 2) {
            ++sharedDisplayName;
        }
    }
    EXPECT_GE(aircraft.Count(), 12);
    EXPECT_GE(unavailable, 1);
    EXPECT_GE(secondRange, 1);
    EXPECT_GE(noDisplayName, 1);
    EXPECT_GE(sharedDisplayName, 1);
    int hidden = 0;
    for (int32_t i = 0; i < data.Terrains()->Count(); ++i) {
        hidden += data.Terrains()->IsHidden(i);
    }
    EXPECT_GE(hidden, 1);

    MissionStore* missions = data.Missions();
    missions->SetClientMemory(&shell.memory, "SMSN");
    struct Saved {
        const char* name;
        int loads;
        bool details;
    };
    // Each saved mission must read a header; whether it loads and whether it has details differ by
    // mission.
    const Saved saved[] = {{"First Light", 1, true},
                           {"Harbour Strike", 1, false},
                           {"Desert Patrol", 1, false},
                           {"Old Prototype", 0, false}};
    for (const Saved& s : saved) {
        SCOPED_TRACE(s.name);
        MissionHeader header{};
        missions->ReadMissionHeader(s.name, &header);
        EXPECT_NE(header.aircraftName[0], 0) << missions->LastError();
        EXPECT_EQ(header.details != nullptr, s.details);
        if (header.details != nullptr) {
            // Each details block is freed, so no block outlives the test.
            shell.memory.Free(header.details);
        }
        EXPECT_EQ(missions->LoadSavedMission(s.name), s.loads) << missions->LastError();
    }
    // The memory is taken back before the data object goes.
    missions->SetClientMemory(nullptr, nullptr);

    // The remembered single-mission choices name what the folder installs.
    ConfigDocument options;
    const std::string optionsPath = std::string(MENU_SAMPLE_GAME_DIR) + "/options.ini";
    ASSERT_EQ(LoadIniDocument(optionsPath.c_str(), 1, &options).ok, 1);
    // Each value is read into a buffer of one catalogue name's size.
    char name[MissionHeader::kNameSize];
    // The remembered aircraft, map and saved mission must each be found in the folder.
    options.GetString("SingleMission", "AircraftType", "", name, sizeof name, 0);
    EXPECT_GE(aircraft.FindByName(name), 0) << name;
    options.GetString("SingleMission", "MissionMap", "", name, sizeof name, 0);
    EXPECT_GE(data.Terrains()->FindByName(name), 0) << name;
    options.GetString("SingleMission", "LoadMissionFilename", "", name, sizeof name, 0);
    EXPECT_EQ(missions->LoadSavedMission(name), 1) << name;
    // Releases what the options document holds.
    DestroyIniDocument(&options);
}

} // namespace
