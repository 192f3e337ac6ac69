/*
 * Tests the mission setup page attached with id 6. On Attach the page fills the aircraft, year,
 * mission type, map and condition lists from the options and from the fake aircraft and terrain
 * objects. Command 2 rebuilds the type and year lists for a newly selected aircraft. Collect, also
 * run by Hide and by start (command 100), reads the lists into page.settings. Start then hands
 * those settings to the fake mission service, and Detach writes the choices back to the options.
 * Cases are checked through the rows and selections of the fake lists, the created missions and
 * the stored options.
 */
#include "sortie/mission_setup_page.h"

#include <algorithm>
#include <cstring>

#include "tests/sortie/sortie_fixture.h"

namespace sortie_test {
namespace {

// Base year; the year cases are written as offsets from it.
constexpr int Y = 1950;

class SetupPage : public SortieBound {
protected:
    fake::FakeControl& List(int index) { return Control(6, kKindList, index); }

    void SetRecordYear(fake::FakeObjectList::Entry& e, int offset, int16_t value) {
        // The record is raw bytes, so years go in by memcpy at the offsets the page reads.
        std::memcpy(e.record.data() + offset, &value, sizeof value);
    }

    // One aircraft "jet" with the given years; everything else as the options say.
    fake::FakeObjectList::Entry& OnlyAircraft(int16_t first, int16_t last) {
        aircraft->entries.clear();
        auto& e = aircraft->AddAircraft("jet", "Jet", first, last);
        e.missionTypes = {1};
        return e;
    }

    // List 1 is the year list.
    std::vector<std::string> YearRows() { return RowTexts(List(1)); }
};

// Inclusive; empty when first is above last, one row when both are equal.
std::vector<std::string> Years(int first, int last) {
    std::vector<std::string> out;
    for (int y = first; y <= last; ++y) {
        out.push_back(std::to_string(y));
    }
    return out;
}

struct YearCase {
    const char* label;
    int16_t first, last;                    // service years (0: not given)
    int16_t secondFirst, secondLast, count; // second range
    int32_t startYear, endYear, savedYear;  // options (0: absent)
    int rowFirst, rowLast;                  // expected rows (rowFirst > rowLast: none)
    int shownYear;                          // expected selected year; created and stored
                                            // unless the player picks a row
    int chosenRow = -1;                     // the row the player then picks (-1: none)
};

TEST_F(SetupPage, YearListFollowsTheServiceYearsNarrowedByTheOptions) {
    // Worked examples with service years Y to Y+20: a saved Y+35 is clamped to Y+20, and 0 or Y-1
    // to Y. A start of Y+25 past the range leaves Y+15 to Y+20, and an end of Y-5 leaves Y to Y+5.
    // With one service year missing, the other end lies five years away. A nonzero count lets the
    // second range widen Y+5 to Y+15 into Y to Y+30.
    const YearCase cases[] = {
        {"service years only", Y, Y + 20, 0, 0, 0, 0, 0, Y + 10, Y, Y + 20, Y + 10},
        {"saved year after the range", Y, Y + 20, 0, 0, 0, 0, 0, Y + 35, Y, Y + 20, Y + 20},
        {"saved year 0", Y, Y + 20, 0, 0, 0, 0, 0, 0, Y, Y + 20, Y},
        {"start and end inside", Y, Y + 20, 0, 0, 0, Y + 5, Y + 15, 0, Y + 5, Y + 15, Y + 5},
        {"start after the range", Y, Y + 20, 0, 0, 0, Y + 25, 0, 0, Y + 15, Y + 20, Y + 15},
        {"end before the range", Y, Y + 20, 0, 0, 0, 0, Y - 5, 0, Y, Y + 5, Y},
        {"second range widens", Y + 5, Y + 15, Y, Y + 30, 2, 0, 0, 0, Y, Y + 30, Y},
        {"second range ignored", Y + 5, Y + 15, Y, Y + 30, 0, 0, 0, 0, Y + 5, Y + 15, Y + 5},
        {"no years at all", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"no years, options give them", 0, 0, 0, 0, 0, Y, Y + 3, Y + 2, Y, Y + 3, Y + 2},
        {"only a last year", 0, Y + 15, 0, 0, 0, 0, 0, 0, Y + 10, Y + 15, Y + 10},
        {"only a last year, start before", 0, Y + 15, 0, 0, 0, Y - 5, 0, 0, Y - 5, Y + 15, Y - 5},
        {"only a first year", Y, 0, 0, 0, 0, 0, 0, 0, Y, Y + 5, Y},
        {"only a first year, later end", Y, 0, 0, 0, 0, 0, Y + 9, Y + 9, Y, Y + 9, Y + 9},
        {"saved year before the range", Y, Y + 20, 0, 0, 0, 0, 0, Y - 1, Y, Y + 20, Y},
        // The player's pick, not the year held before it, is what the mission gets and what stays.
        {"first row picked", Y, Y + 20, 0, 0, 0, 0, 0, Y + 10, Y, Y + 20, Y + 10, 0},
        {"last row picked", Y, Y + 20, 0, 0, 0, 0, 0, Y + 10, Y, Y + 20, Y + 10, 20},
        {"row before the last picked", Y, Y + 20, 0, 0, 0, 0, 0, Y + 10, Y, Y + 20, Y + 10, 19},
        {"last row of a narrowed range picked", Y, Y + 20, 0, 0, 0, Y + 5, Y + 15, Y + 8, Y + 5,
         Y + 15, Y + 8, 10},
    };
    for (const YearCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The year the mission must get; a picked row counts from the first row, so row 10 of Y+5
        // to Y+15 gives Y+15.
        const int year = c.chosenRow >= 0 ? c.rowFirst + c.chosenRow : c.shownYear;
        auto& jet = OnlyAircraft(c.first, c.last);
        // A count of 0 leaves the second range unused even when its years are set.
        SetRecordYear(jet, kAircraftSecondFirstYearOffset, c.secondFirst);
        SetRecordYear(jet, kAircraftSecondLastYearOffset, c.secondLast);
        SetRecordYear(jet, kAircraftSecondRangeCountOffset, c.count);
        Bind();
        // Start and end years stay absent when 0, while the saved year is always written, 0
        // included.
        if (c.startYear != 0) {
            options.SetInt(kSingleMission, "StartYear", c.startYear);
        }
        if (c.endYear != 0) {
            options.SetInt(kSingleMission, "EndYear", c.endYear);
        }
        options.SetInt(kSingleMission, "MissionYear", c.savedYear);
        {
            MissionSetupPage page;
            page.Attach(&shell.menu, 6);
            EXPECT_EQ(YearRows(), Years(c.rowFirst, c.rowLast));
            EXPECT_EQ(page.firstYear, c.rowFirst);
            EXPECT_EQ(page.lastYear, c.rowLast);
            // The shown year as a row: Y+10 on rows from Y is row 10.
            EXPECT_EQ(List(1).selected, c.shownYear - c.rowFirst);
            if (c.chosenRow >= 0) {
                List(1).SelectItem(c.chosenRow);
            }
            // Start collects the lists first, so a row picked just before it counts.
            EXPECT_EQ(page.OnCommand(100), shell.missions.createAnswer);
            std::vector<int> createdYears;
            for (const MissionSettings& s : shell.missions.created) {
                createdYears.push_back(s.header.date.year);
            }
            // Exactly one mission is created per case.
            EXPECT_EQ(createdYears, std::vector<int>{year});
            page.Hide();
            page.Detach();
        }
        EXPECT_EQ(options.GetInt(kSingleMission, "MissionYear", -1), year);
        // The fixture's teardown runs between cases so the next Bind starts over, and the fake's
        // records of created missions are cleared by hand.
        TearDown();
        shell.journal.Clear();
        shell.missions.created.clear();
        shell.missions.createdWithSettings.clear();
    }
}

TEST_F(SetupPage, AnEmptyYearRangeKeepsTheSavedYear) {
    OnlyAircraft(Y + 10, Y); // first above last: no rows
    Bind();
    options.SetInt(kSingleMission, "MissionYear", Y + 4);
    MissionSetupPage page;
    page.Attach(&shell.menu, 6);
    EXPECT_TRUE(YearRows().empty());
    // No rows means no selection.
    EXPECT_EQ(List(1).selected, -1);
    page.Collect();
    // With no year rows, Collect keeps the saved year.
    EXPECT_EQ(page.settings.header.date.year, Y + 4);
    page.Detach();
    EXPECT_EQ(options.GetInt(kSingleMission, "MissionYear", -1), Y + 4);
}

TEST_F(SetupPage, MissionTypesAreTheOfferedTypesTheAircraftSupports) {
    aircraft->entries.clear();
    // Of these types the page offers only 1, 4 and 11, as the row values below show.
    aircraft->AddAircraft("multi", "Multi", Y, Y + 20).missionTypes = {1, 4, 9, 11, 14, 16};
    aircraft->AddAircraft("none", "None", Y, Y + 20).missionTypes = {9, 10, 12};
    Bind();
    options.SetString(kSingleMission, "AircraftType", "multi");
    options.SetString(kSingleMission, "MissionType", "RECON");
    MissionSetupPage page;
    page.Attach(&shell.menu, 6);

    // The row list holds mission type numbers, while each list row carries its position, so row 2
    // carries 2.
    EXPECT_EQ(Values(page.typeRows), (std::vector<intptr_t>{1, 4, 11}));
    EXPECT_EQ(RowTexts(List(3)), (std::vector<std::string>{"Type 1", "Type 4", "Type 11"}));
    EXPECT_EQ(List(3).rows[2].value, 2) << "row data is the position in the type list";
    // The saved RECON selects the row for type 11.
    EXPECT_EQ(List(3).selected, 2);
    // Types the page does not offer are filtered out before the aircraft is asked about them.
    for (int t : {9, 10, 12, 13, 14, 15, 16}) {
        EXPECT_FALSE(shell.journal.Contains("AircraftObject.SupportsMissionType(0," +
                                            std::to_string(t) + ",0)"))
            << "type " << t << " is not offered and must not be asked";
    }

    // An aircraft supporting no offered type: empty list, and the collected type is 0.
    List(2).SelectItem(1); // rows: Multi, None
    page.OnCommand(2);
    EXPECT_TRUE(List(3).rows.empty());
    page.Collect();
    EXPECT_EQ(page.settings.header.missionType, 0);
    EXPECT_STREQ(page.settings.header.aircraftName, "none");
    page.Detach();
    // The collected type 0 is written back as SWEEP.
    EXPECT_EQ(OptionText(options, "MissionType"), "SWEEP");
}

TEST_F(SetupPage, ChangingTheAircraftKeepsTheTypeAndMovesTheYearWhenItMust) {
    aircraft->entries.clear();
    aircraft->AddAircraft("a", "A first", Y, Y + 20).missionTypes = {1, 4, 11};
    // Aircraft the shell reports as unavailable are never offered, wherever they would sort.
    aircraft->AddAircraft("r", "B retired", Y, Y + 40).missionTypes = {1, 4, 5};
    aircraft->entries.back().available = false;
    aircraft->AddAircraft("b", "B second", Y + 5, Y + 10).missionTypes = {0, 4};
    aircraft->AddAircraft("c", "C third", Y + 30, Y + 40).missionTypes = {5, 6};
    aircraft->AddAircraft("z", "0 prototype", Y, Y + 40).missionTypes = {1};
    aircraft->entries.back().available = false;
    // The two unavailable aircraft would sort second and first; the offered rows skip them, so the
    // row list holds entry indices 0, 2 and 3.
    const std::vector<std::string> offered = {"A first", "B second", "C third"};
    Bind();
    options.SetString(kSingleMission, "AircraftType", "a");
    options.SetString(kSingleMission, "MissionType", "STRIKE");
    options.SetInt(kSingleMission, "MissionYear", Y + 7);
    MissionSetupPage page;
    page.Attach(&shell.menu, 6);
    EXPECT_EQ(RowTexts(List(2)), offered);
    EXPECT_EQ(Values(page.aircraftRows), (std::vector<intptr_t>{0, 2, 3}));
    ASSERT_EQ(List(3).selected, 1); // CAP, STRIKE, RECON

    struct Step {
        int aircraftRow;
        std::vector<std::string> types;
        int typeRow;
        int firstYear;
        int yearRow;
        int collectedType;
    };
    // Each step selects an aircraft row and sends command 2. The type row stays on the held type
    // when the new aircraft offers it and otherwise falls to row 0. The held year is clamped into
    // the new service years.
    const Step steps[] = {
        {1, {"Type 0", "Type 4"}, 1, Y + 5, 2, 4},         // STRIKE kept, Y + 7 inside
        {2, {"Type 5", "Type 6"}, 0, Y + 30, 0, 5},        // STRIKE gone: row 0; year moved up
        {0, {"Type 1", "Type 4", "Type 11"}, 0, Y, 20, 1}, // year Y + 30 moved down to Y + 20
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.aircraftRow);
        const int32_t typeBefore = page.settings.header.missionType;
        List(2).SelectItem(s.aircraftRow);
        EXPECT_EQ(page.OnCommand(2), 0);
        EXPECT_EQ(RowTexts(List(3)), s.types);
        EXPECT_EQ(List(3).selected, s.typeRow);
        EXPECT_EQ(page.settings.header.missionType, typeBefore) << "kept until Collect";
        EXPECT_EQ(page.firstYear, s.firstYear);
        EXPECT_EQ(List(1).selected, s.yearRow);
        // Only Collect takes the type from the type list into the settings.
        page.Collect();
        EXPECT_EQ(page.settings.header.missionType, s.collectedType);
        EXPECT_EQ(RowTexts(List(2)), offered);
    }
    // Away to the other page and back.
    page.Hide();
    page.Show();
    EXPECT_EQ(RowTexts(List(2)), offered);
    EXPECT_EQ(Values(page.aircraftRows), (std::vector<intptr_t>{0, 2, 3}));
    page.Detach();
}

TEST_F(SetupPage, StartHandsTheCollectedSettingsToTheMissionService) {
    Bind();
    options.SetString(kSingleMission, "AircraftType", "F4E");
    options.SetString(kSingleMission, "MissionMap", "Coast");
    options.SetInt(kSingleMission, "MissionYear", 1980);
    options.SetString(kSingleMission, "MissionType", "SEAD");
    options.SetString(kSingleMission, "MissionTime", "DUSK");
    options.SetString(kSingleMission, "MissionWeather", "BROKEN");
    options.SetString(kSingleMission, "AirActivity", "HEAVY");
    options.SetString(kSingleMission, "AirDefenseActivity", "LIGHT");
    MissionSetupPage page;
    page.Attach(&shell.menu, 6);

    // The lists as the options chose them.
    EXPECT_EQ(RowTexts(List(2)), (std::vector<std::string>{"Phantom", "Tomcat", "Warthog"}));
    // The saved F4E selects Phantom although its letters differ in case.
    EXPECT_EQ(List(2).selected, 0);
    EXPECT_EQ(RowTexts(List(4)), (std::vector<std::string>{"Coast", "Desert"}));
    EXPECT_EQ(List(4).selected, 0);
    // Row 6 reads Time 6 with value 6, and the saved DUSK selects it.
    EXPECT_EQ(RowTexts(List(5))[6], "Time 6");
    EXPECT_EQ(List(5).rows[6].value, 6);
    EXPECT_EQ(List(5).selected, 6);
    EXPECT_EQ(List(6).selected, 3);
    EXPECT_EQ(List(7).selected, 3);
    EXPECT_EQ(RowTexts(List(8)).size(), 4u);
    EXPECT_EQ(List(8).selected, 1);

    // The player picks another map and weather; the start collects them.
    List(4).SelectItem(1);
    List(6).SelectItem(5);
    shell.journal.Clear();
    EXPECT_EQ(page.OnCommand(100), shell.missions.createAnswer);
    ASSERT_EQ(shell.missions.created.size(), 1u);
    ASSERT_TRUE(shell.missions.createdWithSettings[0]);

    // The settings are read back as raw bytes to pin the layout the service receives: names at 8
    // and 268, 260 bytes apart, zeros from 528 to 543, and the year at 544.
    uint8_t bytes[sizeof(MissionSettings)];
    std::memcpy(bytes, &shell.missions.created[0], sizeof bytes);
    auto i32 = [&](size_t offset) {
        int32_t v;
        std::memcpy(&v, bytes + offset, sizeof v);
        return v;
    };
    EXPECT_EQ(i32(0), 0);
    EXPECT_EQ(i32(4), 6) << "SEAD";
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 8), "f4e");
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes + 268), "desert");
    for (size_t o = 528; o < 544; ++o) {
        EXPECT_EQ(bytes[o], 0) << o;
    }
    EXPECT_EQ(i32(544), 1980);
    EXPECT_EQ(i32(548), 1);
    EXPECT_EQ(i32(552), 1);
#if defined(MENU_LAYOUT_32)
    EXPECT_EQ(sizeof(MissionSettings), 576u);
    EXPECT_EQ(i32(556), 0) << "no details block";
    EXPECT_EQ(i32(560), 6);
    EXPECT_EQ(i32(564), 5);
    EXPECT_EQ(i32(568), 3);
    EXPECT_EQ(i32(572), 1);
#else
    const MissionSettings& s = shell.missions.created[0];
    EXPECT_EQ(s.header.details, nullptr);
    EXPECT_EQ(s.timeOfDay, 6);
    EXPECT_EQ(s.weather, 5);
    EXPECT_EQ(s.airActivity, 3);
    EXPECT_EQ(s.airDefenseActivity, 1);
#endif
    page.Detach();
    EXPECT_EQ(OptionText(options, "AircraftType"), "f4e");
    EXPECT_EQ(OptionText(options, "MissionMap"), "desert");
    // Weather row 5 is stored as INCREMENT.
    EXPECT_EQ(OptionText(options, "MissionWeather"), "INCREMENT");
    EXPECT_EQ(OptionText(options, "MissionType"), "SEAD");
    EXPECT_EQ(OptionText(options, "AirDefenseActivity"), "LIGHT");
    // Detach empties all three row lists.
    EXPECT_TRUE(page.aircraftRows.count == 0 && page.mapRows.count == 0 &&
                page.typeRows.count == 0);
}

TEST_F(SetupPage, UnknownSavedNamesFallBackToTheFirstEntryInCapitals) {
    Bind();
    options.SetString(kSingleMission, "AircraftType", "retired");
    options.SetString(kSingleMission, "MissionMap", "atlantis");
    MissionSetupPage page;
    page.Attach(&shell.menu, 6);
    // Unknown saved names fall back to entry 0 of each object list, in capitals, wherever that
    // entry sorts among the rows.
    EXPECT_STREQ(page.settings.header.aircraftName, "F14A");
    EXPECT_STREQ(page.settings.header.mapName, "DESERT");
    EXPECT_EQ(List(2).selected, 1); // Tomcat, second in name order
    EXPECT_EQ(List(4).selected, 1); // Desert
    page.Detach();
}

// The list offers available aircraft only; a saved aircraft it does not offer must not leave the
// year and type lists (and so the mission made) to an aircraft the player cannot see.
TEST_F(SetupPage, ASavedAircraftThatIsNotOfferedFallsBackToTheFirstOfferedOne) {
    struct Case {
        const char* label;
        const char* saved;
        std::vector<const char*> unavailable;
        const char* expected; // the aircraft of the page, its row and the mission's
        int row;              // among those offered, in name order: Phantom, Tomcat, Warthog
        int firstYear, lastYear;
        std::vector<intptr_t> types;
    };
    // The fallback is the first offered entry in index order: with a10a unavailable it is f14a,
    // row 1 among Phantom and Tomcat, and the year and type lists follow it.
    const Case cases[] = {
        {"saved one unavailable", "a10a", {"a10a"}, "F14A", 1, 1972, 2006, {0, 1, 2, 3}},
        {"saved one and the first unavailable",
         "a10a",
         {"a10a", "f14a"},
         "F4E",
         0,
         1960,
         1996,
         {1, 4, 6, 11}},
        {"unknown, the first unavailable", "retired", {"f14a"}, "A10A", 1, 1977, 2020, {4, 5, 7}},
        {"saved one available", "a10a", {"f14a"}, "A10A", 1, 1977, 2020, {4, 5, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Availability is reset for every entry in every case, so no case leaks into the next.
        for (auto& e : aircraft->entries) {
            e.available =
                std::find_if(c.unavailable.begin(), c.unavailable.end(),
                             [&](const char* n) { return e.name == n; }) == c.unavailable.end();
        }
        shell.missions.created.clear();
        Bind();
        options.SetString(kSingleMission, "AircraftType", c.saved);
        // 2015 lies outside the F14A and F4E service years, so the made year must be clamped into
        // the fallback aircraft's range.
        options.SetInt(kSingleMission, "MissionYear", 2015);
        MissionSetupPage page;
        page.Attach(&shell.menu, 6);
        EXPECT_STREQ(page.settings.header.aircraftName, c.expected);
        EXPECT_EQ(List(2).selected, c.row);
        EXPECT_EQ(Values(page.typeRows), c.types);
        EXPECT_EQ(YearRows(), Years(c.firstYear, c.lastYear));
        ASSERT_EQ(page.OnCommand(100), 1);
        ASSERT_EQ(shell.missions.created.size(), 1u);
        const MissionHeader& made = shell.missions.created[0].header;
        // Compared without case, since only which aircraft was used matters here.
        EXPECT_STRCASEEQ(made.aircraftName, c.expected);
        // The made mission's type must be one the fallback aircraft offers.
        EXPECT_NE(std::find(c.types.begin(), c.types.end(), made.missionType), c.types.end());
        EXPECT_GE(made.date.year, c.firstYear);
        EXPECT_LE(made.date.year, c.lastYear);
        page.Detach();
        TearDown();
        shell.journal.Clear();
    }
}

TEST_F(SetupPage, EmptyAircraftAndTerrainListsLeaveEmptyNamesAndNoSelection) {
    aircraft->entries.clear();
    shell.terrains.entries.clear();
    Bind();
    options.SetString(kSingleMission, "AircraftType", "f14a");
    MissionSetupPage page;
    page.Attach(&shell.menu, 6);
    EXPECT_STREQ(page.settings.header.aircraftName, "");
    EXPECT_STREQ(page.settings.header.mapName, "");
    EXPECT_TRUE(List(2).rows.empty());
    EXPECT_TRUE(List(3).rows.empty());
    EXPECT_TRUE(List(4).rows.empty());
    // With no rows, nothing is selected in the aircraft or map list.
    EXPECT_EQ(Calls("Control6.8.2.SelectItem") + Calls("Control6.8.4.SelectItem"), 0u);
    // The year list still gets the single row 0.
    EXPECT_EQ(YearRows(), Years(0, 0));
    page.OnCommand(2);
    // Start still creates a mission, with empty names.
    EXPECT_EQ(page.OnCommand(100), 1);
    ASSERT_EQ(shell.missions.created.size(), 1u);
    EXPECT_STREQ(shell.missions.created[0].header.aircraftName, "");
    EXPECT_STREQ(shell.missions.created[0].header.mapName, "");
    page.Detach();
}

TEST_F(SetupPage, ShowEnablesTheStartControlAndHideCollects) {
    Bind();
    MissionSetupPage page;
    page.Attach(&shell.menu, 6);
    shell.journal.Clear();
    page.Show();
    // Show fetches and enables the start control before making the page visible.
    EXPECT_TRUE(shell.journal.InOrder(
        {"MNU.GetChild(5,3)", "Child5.3.SetEnabled(1)", "Page6.SetVisible(1)"}))
        << shell.journal.Dump();
    List(5).SelectItem(2);
    page.Hide();
    // Hide collects the time list, row 2 giving time 2, which Detach stores as MORNING.
    EXPECT_EQ(page.settings.timeOfDay, 2);
    EXPECT_EQ(Page(6).visible, 0);
    page.Detach();
    EXPECT_EQ(OptionText(options, "MissionTime"), "MORNING");
}

} // namespace
} // namespace sortie_test
