/*
 * A menu page for setting up a single mission, which keeps its choices in `settings` and in the
 * options' single-mission section. Attach reads the saved choices, replaces an unknown or
 * unoffered aircraft or map, fills every list and selects the saved values. Collect reads the
 * selections back; Hide and OnCommand 100 call it. Detach writes them to the options. The year
 * list depends on `firstYear`/`lastYear`, where row i is year firstYear + i. The type list depends
 * on `typeRows`, where row k shows the mission type held by its k-th node. Both lists are built
 * from the current aircraft name, so that name must be settled before either is built.
 */
#include "sortie/mission_setup_page.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/config_document.h"
#include "core/text.h"
#include "sortie/object_lists.h"
#include "sortie/option_tables.h"
#include "sortie/page_controls.h"
#include "sortie/sortie_module.h"

namespace {

// Indexes of the page's list controls as PageControl takes them.
constexpr int32_t kYearList = 1;
constexpr int32_t kAircraftList = 2;
constexpr int32_t kTypeList = 3;
constexpr int32_t kMapList = 4;
constexpr int32_t kTimeList = 5;
constexpr int32_t kWeatherList = 6;
constexpr int32_t kAirActivityList = 7;
constexpr int32_t kAirDefenseList = 8;

// Copied with memcpy because an offset into the shell's byte record need not be aligned for
// int16_t.
int16_t RecordYear(const uint8_t* record, int offset) {
    int16_t value = 0;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

// Selects the row holding `value`, or row 0 when it is not listed; nothing on an empty list.
void SelectRowOf(Control* control, CursorList& rows, intptr_t value) {
    if (rows.count <= 0) {
        return;
    }
    // On a match the row is the cursor position FindValue leaves; an unlisted value selects row 0.
    control->SelectItem(rows.FindValue(value) != 0 ? rows.cursorIndex : 0);
}

// The selected row is the table index; without a valid selection the field keeps its value, so
// the shell never receives an index outside the table.
void CollectIndex(Control* control, int32_t count, int32_t& field) {
    // For example, with count 3, no selection (-1) or row 3 leaves `field` unchanged.
    const int32_t row = control->GetSelectedIndex();
    if (row >= 0 && row < count) {
        field = row;
    }
}

// The first aircraft the shell offers, or -1 when it offers none.
int32_t FirstAvailableAircraft(ObjectList* list) {
    // A null list counts as empty.
    const int32_t count = list != nullptr ? list->Count() : 0;
    for (int32_t i = 0; i < count; ++i) {
        if (list->IsAvailable(i) != 0) {
            return i;
        }
    }
    return -1;
}

} // namespace

// Month and day start at 1 and everything else at zero; Attach fills the rest.
MissionSetupPage::MissionSetupPage() : firstYear(0), lastYear(0), settings() {
    std::memset(&settings, 0, sizeof settings);
    settings.header.date.month = 1;
    settings.header.date.day = 1;
}

MissionSetupPage::~MissionSetupPage() = default;

Control* MissionSetupPage::List(int32_t index) {
    return PageControl(page, index, kKindList);
}

// -1 without an aircraft list; otherwise FindByName's index for the current name, and the callers
// treat -1 as unknown.
int32_t MissionSetupPage::AircraftIndex() {
    ObjectList* list = Sortie().aircraft;
    return list != nullptr ? list->FindByName(settings.header.aircraftName) : -1;
}

int32_t MissionSetupPage::Attach(MenuService* hostMenu, int32_t subMenuId) {
    const int32_t result = MenuPage::Attach(hostMenu, subMenuId);
    SortieModule& m = Sortie();
    MissionHeader& h = settings.header;
    ConfigDocument* options = m.options;

    ClearText(h.aircraftName);
    if (options != nullptr) {
        options->GetString(kSingleMission, "AircraftType", "", h.aircraftName,
                           sizeof h.aircraftName, 0);
    }
    // Terminated here whatever GetString wrote.
    h.aircraftName[sizeof h.aircraftName - 1] = '\0';
    const int32_t saved = AircraftIndex();
    const int32_t offered = FirstAvailableAircraft(m.aircraft);
    // When nothing is available (offered == -1), a known saved aircraft is kept even if it is not
    // offered.
    if (saved == -1 || (offered != -1 && m.aircraft->IsAvailable(saved) == 0)) {
        // Unknown, never chosen, or no longer offered: the list below shows available aircraft
        // only, and the year and type lists must be those of the aircraft it shows, or a mission
        // would be made with a type or year the shown aircraft does not have. The shell's first
        // available aircraft, else its first, else none when it has no aircraft.
        const int32_t fallback = offered != -1 ? offered : 0;
        const bool any = m.aircraft != nullptr && m.aircraft->Count() > 0;
        CopyText(h.aircraftName, any ? m.aircraft->GetName(fallback) : "", sizeof h.aircraftName);
    }
    UpperText(h.aircraftName);

    ClearText(h.mapName);
    if (options != nullptr) {
        options->GetString(kSingleMission, "MissionMap", "", h.mapName, sizeof h.mapName, 0);
    }
    h.mapName[sizeof h.mapName - 1] = '\0';
    TerrainService* terrains = m.TER;
    // No terrain service, or an unknown map: the first terrain is used, or an empty name when
    // there is none.
    if (terrains == nullptr || terrains->FindByName(h.mapName) == -1) {
        const bool any = terrains != nullptr && terrains->Count() > 0;
        CopyText(h.mapName, any ? terrains->GetName(0) : "", sizeof h.mapName);
    }
    UpperText(h.mapName);

    // Year 0 when there are no options or no saved year; SelectYear then moves it into the year
    // list's range.
    h.date.year = options != nullptr ? options->GetInt(kSingleMission, "MissionYear", 0) : 0;
    h.missionType = ReadMissionType();
    settings.timeOfDay = ReadMissionTime();
    settings.weather = ReadMissionWeather();
    settings.airActivity = ReadActivityLevel("AirActivity");
    settings.airDefenseActivity = ReadActivityLevel("AirDefenseActivity");

    // A second Attach without Detach must not stack rows on the old ones.
    aircraftRows.Clear();
    mapRows.Clear();
    typeRows.Clear();
    Control* aircraft = List(kAircraftList);
    aircraft->Clear();
    FillAircraftList(aircraft, 1, -1, &aircraftRows, -1);
    Control* maps = List(kMapList);
    maps->Clear();
    FillMapList(maps, &mapRows, 0);

    // Built after the aircraft name is settled, since both lists read AircraftIndex; the selection
    // comes last because it needs every row and the year range.
    BuildYearList();
    BuildMissionTypeList();
    // Row i of these four lists carries i as its data and stands for table index i, which is what
    // SelectCurrentValues and CollectIndex rely on.
    FillTextList(kTimeList, "MissionTime.str", kMissionTimeCount, "TXT_MENU_MISSION_TIME_");
    FillTextList(kWeatherList, "MissionWeather.str", kWeatherCount, "TXT_MENU_WEATHER_");
    FillTextList(kAirActivityList, "ActivityLevel.str", kActivityCount, "TXT_MENU_ACTIVITY_LEVEL_");
    FillTextList(kAirDefenseList, "ActivityLevel.str", kActivityCount, "TXT_MENU_ACTIVITY_LEVEL_");
    SelectCurrentValues();
    return result;
}

// Keys are the prefix plus the row number, for example "TXT_MENU_WEATHER_" and 2 give
// "TXT_MENU_WEATHER_2"; each text is terminated whatever the lookup wrote.
void MissionSetupPage::FillTextList(int32_t index, const char* table, int32_t count,
                                    const char* keyPrefix) {
    Control* control = List(index);
    control->Clear();
    for (int32_t i = 0; i < count; ++i) {
        char key[64];
        std::snprintf(key, sizeof key, "%s%d", keyPrefix, i);
        char text[260] = {};
        Sortie().TXT->LookupText(table, key, text, static_cast<int32_t>(sizeof text));
        text[sizeof text - 1] = '\0';
        control->AddItemWithData(text, i);
    }
}

// The range is the aircraft's year range, widened by its second range when it has one, then fitted
// to the options' StartYear/EndYear. For example, 1940-1945 plus 1950-1955 gives 1940-1955; with
// StartYear 1942 and EndYear 1953 that becomes 1942-1953.
void MissionSetupPage::BuildYearList() {
    ConfigDocument* options = Sortie().options;
    const int32_t startYear =
        options != nullptr ? options->GetInt(kSingleMission, "StartYear", 0) : 0;
    const int32_t endYear = options != nullptr ? options->GetInt(kSingleMission, "EndYear", 0) : 0;
    firstYear = 0;
    lastYear = 0;
    Control* years = List(kYearList);
    years->Clear();

    const int32_t index = AircraftIndex();
    const uint8_t* record = nullptr;
    if (index != -1 && Sortie().aircraft->GetRecord(index, &record) != 0 && record != nullptr) {
        firstYear = RecordYear(record, kAircraftFirstYearOffset);
        lastYear = RecordYear(record, kAircraftLastYearOffset);
        if (RecordYear(record, kAircraftSecondRangeCountOffset) > 0) {
            firstYear =
                std::min<int32_t>(firstYear, RecordYear(record, kAircraftSecondFirstYearOffset));
            lastYear =
                std::max<int32_t>(lastYear, RecordYear(record, kAircraftSecondLastYearOffset));
        }
    }

    // A missing bound is derived from the other. For example, last 1950 with no StartYear gives a
    // first year of 1945; a missing last year is five after the first, or EndYear when that is
    // later.
    if (firstYear == 0 && lastYear == 0) {
        firstYear = startYear;
        lastYear = endYear;
    } else if (firstYear == 0) {
        firstYear = startYear == 0 ? lastYear - 5 : std::min(lastYear - 5, startYear);
    } else if (lastYear == 0) {
        lastYear = std::max(firstYear + 5, endYear);
    }

    // The first year is raised to StartYear only as far as lastYear - 5. For example, 1930-1945
    // with StartYear 1942 starts at 1940, so six years of the aircraft stay listed.
    if (startYear != 0 && firstYear < startYear) {
        firstYear = std::min(startYear, std::max(firstYear, lastYear - 5));
    }
    if (endYear != 0 && lastYear > endYear) {
        lastYear = std::max(endYear, std::min(lastYear, firstYear + 5));
    }

    // When firstYear > lastYear no row is added, and SelectYear checks for that case.
    for (int32_t y = firstYear; y <= lastYear; ++y) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", y);
        years->AddItem(text);
    }
}

void MissionSetupPage::SelectYear() {
    // Without rows there is nothing to select; the year is kept as it is.
    if (firstYear > lastYear) {
        return;
    }
    int32_t& year = settings.header.date.year;
    // The year is clamped into the range and written back. For example, with 1942-1953, year 0
    // becomes 1942 (row 0) and 1960 becomes 1953 (row 11).
    year = year > firstYear ? std::min(year, lastYear) : firstYear;
    List(kYearList)->SelectItem(year - firstYear);
}

// The list is appended to `typeRows` without clearing it, so every caller clears `typeRows` first.
void MissionSetupPage::BuildMissionTypeList() {
    Control* types = List(kTypeList);
    types->Clear();
    const int32_t index = AircraftIndex();
    // An aircraft the shell does not know offers nothing; it is never asked about index -1.
    if (index != -1) {
        for (int32_t t = 0; t < kMissionTypeCount; ++t) {
            if (OfferedMissionTypes[t] != 0 &&
                Sortie().aircraft->SupportsMissionType(index, t, 0)) {
                typeRows.Append(t);
            }
        }
    }
    int32_t k = 0;
    // Row k carries k as its data; SelectedMissionType maps it back through the k-th node's type.
    for (CursorListNode* node = typeRows.head; node != nullptr; node = node->next, ++k) {
        const char* text =
            Sortie().TXT->GetTextByIndex("MissionType.str", static_cast<int32_t>(node->value));
        types->AddItemWithData(text != nullptr ? text : "", k);
    }
}

void MissionSetupPage::SelectCurrentValues() {
    // Each SelectRowOf falls back to row 0 when the saved value is not listed.
    SelectRowOf(List(kAircraftList), aircraftRows, AircraftIndex());
    SelectRowOf(List(kTypeList), typeRows, settings.header.missionType);
    SelectYear();
    SelectMapByName(List(kMapList), &mapRows, settings.header.mapName);
    List(kTimeList)->SelectItem(settings.timeOfDay);
    List(kWeatherList)->SelectItem(settings.weather);
    List(kAirActivityList)->SelectItem(settings.airActivity);
    List(kAirDefenseList)->SelectItem(settings.airDefenseActivity);
}

// With no valid row the result is type 0, not the previous type.
int32_t MissionSetupPage::SelectedMissionType() {
    const int32_t row = List(kTypeList)->GetSelectedIndex();
    if (row < 0 || row >= typeRows.count) {
        return 0;
    }
    typeRows.Seek(row);
    return typeRows.cursor != nullptr ? static_cast<int32_t>(typeRows.CurrentValue()) : 0;
}

int32_t MissionSetupPage::Collect() {
    MissionHeader& h = settings.header;
    ReadSelectedAircraft(List(kAircraftList), &aircraftRows, h.aircraftName, sizeof h.aircraftName);
    h.missionType = SelectedMissionType();
    // No year row selected (or none to select): the year stays what it was.
    const int32_t yearRow = List(kYearList)->GetSelectedIndex();
    // For example, with 1942-1953, row 3 gives 1945; a row past the last year leaves the year as
    // it is.
    if (yearRow >= 0 && yearRow <= lastYear - firstYear) {
        h.date.year = yearRow + firstYear;
    }
    ReadSelectedMap(List(kMapList), &mapRows, h.mapName, sizeof h.mapName);
    CollectIndex(List(kTimeList), kMissionTimeCount, settings.timeOfDay);
    CollectIndex(List(kWeatherList), kWeatherCount, settings.weather);
    CollectIndex(List(kAirActivityList), kActivityCount, settings.airActivity);
    CollectIndex(List(kAirDefenseList), kActivityCount, settings.airDefenseActivity);
    return 0;
}

// The type and year are read before the lists are rebuilt. The old type is reselected when the new
// aircraft supports it, otherwise row 0 is selected. The year is read from the old range before
// BuildYearList replaces it, then clamped to the new range.
void MissionSetupPage::OnAircraftChanged() {
    MissionHeader& h = settings.header;
    ReadSelectedAircraft(List(kAircraftList), &aircraftRows, h.aircraftName, sizeof h.aircraftName);
    const int32_t keptType = SelectedMissionType();
    const int32_t yearRow = List(kYearList)->GetSelectedIndex();
    if (yearRow >= 0 && yearRow <= lastYear - firstYear) {
        h.date.year = yearRow + firstYear;
    }
    typeRows.Clear();
    BuildMissionTypeList();
    SelectRowOf(List(kTypeList), typeRows, keptType);
    BuildYearList();
    SelectYear();
}

int32_t MissionSetupPage::OnCommand(int32_t code) {
    // Code 2 rebuilds the lists for the selected aircraft, and code 100 creates the mission; any
    // other code does nothing and returns 0.
    if (code == 2) {
        OnAircraftChanged();
        return 0;
    }
    if (code == 100) {
        Collect();
        // Collected first, so the mission is made from what the lists show now.
        return Sortie().MSN->CreateMission(&settings);
    }
    return 0;
}

int32_t MissionSetupPage::Show() {
    SetStartEnabled(1);
    return MenuPage::Show();
}

void MissionSetupPage::Hide() {
    // Collected on hiding so the selections survive in `settings` until Detach stores them.
    Collect();
    MenuPage::Hide();
}

void MissionSetupPage::Detach() {
    aircraftRows.Clear();
    mapRows.Clear();
    typeRows.Clear();
    // Without options, the aircraft, map and year are not stored; the other values go through the
    // Store helpers regardless.
    ConfigDocument* options = Sortie().options;
    if (options != nullptr) {
        options->SetString(kSingleMission, "AircraftType", settings.header.aircraftName);
        options->SetString(kSingleMission, "MissionMap", settings.header.mapName);
        options->SetInt(kSingleMission, "MissionYear", settings.header.date.year);
    }
    StoreMissionType(settings.header.missionType);
    StoreMissionTime(settings.timeOfDay);
    StoreMissionWeather(settings.weather);
    StoreActivityLevel("AirActivity", settings.airActivity);
    StoreActivityLevel("AirDefenseActivity", settings.airDefenseActivity);
}
