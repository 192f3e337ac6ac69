// The game-data services of menuhost: the aircraft catalogue ("OBJ" and its ObjectList), the
// terrain catalogue ("TER") and the saved and current missions ("MSN"), all read from a game
// folder by GameData.
//
// Game folder (every file is INI text as host/ini/ini_loader.h reads it):
//
//   objects/aircraft.ini   one section per aircraft; the section name is the internal name
//                          (what FindByName and saved missions use, matched ignoring case)
//       DisplayName=Text       shown in lists; absent or empty: GetDisplayName answers none and
//                              the plug-ins leave the aircraft out
//       Available=1            0 or 1, default 1
//       MissionTypes=0,1,5     mission types 0..16 it flies, "ALL" or empty for none;
//                              default ALL
//       FirstYear=, LastYear=  service years, signed 16-bit, 0 = not given (default 0)
//       SecondFirstYear=, SecondLastYear=   a second service range (default 0)
//       SecondRangeCount=      the record's count; default 1 when a second year is given,
//                              else 0 (the plug-ins use the second range only when it is > 0)
//       ObjectValue=           the mission object value (nonzero, unique); default: the
//                              smallest unused value from 1001 up, in file order
//   terrains/terrains.ini  one section per terrain; the section name is the internal name
//       DisplayName=Text       absent or empty: none
//       Hidden=0               0 or 1, default 0
//   missions/*.MSN         one saved mission a file, named by its file name without extension
//       [Mission]
//       Aircraft=, Map=        internal names (required)
//       Type=                  0..16 (default 0)
//       Year=, Month=, Day=    default 0, 1, 1; month 1..12, day 1..31
//       Time=, Weather=, AirActivity=, AirDefenseActivity=   indexes, default 0
//       Details=Text           optional; a mission with details hands the reader a block
//
// Unknown keys and sections, values out of range and text where a number belongs are errors
// with file, line and what to do, so a misspelt key is never silently ignored.
//
// Ownership: GameData owns the three services and everything they hand out. Texts, records and
// the ObjectList stay valid until the next successful Load or the GameData's end. Lookups by name
// are hashed (ASCII letters fold to lower case), never scans. No operation of a service throws.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/contract.h"
#include "host/ini/index_table.h"
#include "host/ini/ini_loader.h"

constexpr int32_t kMissionTypeCount = 17; // types 0..16
constexpr int32_t kAircraftClassId = 1;   // FindClass("AircraftObject")
constexpr int32_t kAircraftRecordSize = kAircraftRecordMinSize;
constexpr int32_t kCurrentMissionRecordSize = kCurrentMissionRecordMinSize;
constexpr int32_t kTimeOfDayCount = 8;
constexpr int32_t kWeatherCount = 6;
constexpr int32_t kActivityLevelCount = 4;

struct AircraftEntry {
    std::string name;
    std::string displayName;
    bool hasDisplayName = false;
    bool available = true;
    uint32_t missionTypes = 0; // bit t: flies type t
    int32_t objectValue = 0;
    // What the record (AircraftList::GetRecord) holds: the service years (first, last, second
    // first, second last) and the second range's count; the rest of the record is zero.
    int16_t years[4] = {};
    int16_t secondRangeCount = 0;
    int line = 0;
};

struct TerrainEntry {
    std::string name;
    std::string displayName;
    bool hasDisplayName = false;
    bool hidden = false;
    int line = 0;
};

// Catalogue readers: every entry checked, names unique; `out` is filled only on success. Without
// `skipped` the first entry in error fails the whole file; with it, each such entry is left out
// and its message (file, line, what to do) added there, and the rest is read. A file that is
// not INI text fails either way.
IniResult ParseAircraftCatalog(const char* path, std::vector<AircraftEntry>* out,
                               std::vector<std::string>* skipped = nullptr);
IniResult ParseTerrainCatalog(const char* path, std::vector<TerrainEntry>* out,
                              std::vector<std::string>* skipped = nullptr);

// The entries of a catalogue with their internal names indexed ignoring case: what the aircraft
// and terrain services share. Lookups are hashed; every index is checked; an absent display name is
// none and an out-of-range name "".
template <typename E> class NamedEntries {
public:
    void Assign(std::vector<E> entries) {
        entries_ = std::move(entries);
        byName_.Clear();
        byName_.Reserve(entries_.size());
        for (size_t i = 0; i < entries_.size(); ++i) {
            const std::string& name = entries_[i].name;
            byName_.Insert(HashIniName(name), static_cast<int32_t>(i), SameName(name));
        }
    }
    const std::vector<E>& All() const { return entries_; }
    int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
    const E* At(int32_t index) const {
        if (index < 0 || static_cast<size_t>(index) >= entries_.size()) {
            return nullptr;
        }
        return &entries_[static_cast<size_t>(index)];
    }
    const char* DisplayName(int32_t index) const {
        const E* entry = At(index);
        return entry != nullptr && entry->hasDisplayName ? entry->displayName.c_str() : nullptr;
    }
    const char* Name(int32_t index) const {
        const E* entry = At(index);
        return entry != nullptr ? entry->name.c_str() : "";
    }
    int32_t Find(const char* name) const {
        if (name == nullptr || name[0] == '\0') {
            return -1;
        }
        const std::string_view wanted(name);
        return byName_.Find(HashIniName(wanted), SameName(wanted));
    }

private:
    auto SameName(std::string_view name) const {
        return [this, name](int32_t i) {
            return SameIniName(entries_[static_cast<size_t>(i)].name, name);
        };
    }

    std::vector<E> entries_;
    IndexTable byName_; // ignoring case
};

// The aircraft class: the ObjectList handed out by OBJ GetClassList.
class AircraftList final : public ObjectList {
public:
    // GetDisplayName: none when absent or out of range
    // GetName: "" out of range
    // FindByName: ignoring case; -1 when unknown
    // GetRecord: 0 and none out of range or when the record cannot be allocated; a record
    //   stays valid until the next Assign or Load
    MENU_OVERRIDES(MENU_OBJECT_LIST)

    // Host side. Load replaces the entries only when the whole file is valid.
    IniResult Load(const char* path);
    void Assign(std::vector<AircraftEntry> entries); // entries valid as ParseAircraftCatalog makes
    const AircraftEntry* Entry(int32_t index) const;
    int32_t IndexOfObjectValue(int32_t value) const; // -1 when no aircraft has it

private:
    NamedEntries<AircraftEntry> entries_;
    IndexTable byValue_; // of the object values
    // Records are made when first asked for: a catalogue of thousands of aircraft is read without
    // a kilobyte-sized record each, and only the aircraft a screen looks at get one.
    std::vector<std::unique_ptr<uint8_t[]>> records_;
};

class ObjectCatalog final : public ObjectService {
public:
    // FindClass: "AircraftObject" ignoring case, else -1
    // GetClassList: none for other ids
    MENU_OVERRIDES(MENU_OBJECT_SERVICE)

    AircraftList& Aircraft() { return aircraft_; }

private:
    AircraftList aircraft_;
};

class TerrainCatalog final : public TerrainService {
public:
    // GetDisplayName: none when absent or out of range
    // GetName: "" out of range
    // FindByName: ignoring case; -1 when unknown
    // IsHidden: 0 out of range
    MENU_OVERRIDES(MENU_TERRAIN_SERVICE)

    IniResult Load(const char* path);
    void Assign(std::vector<TerrainEntry> entries);
    const TerrainEntry* Entry(int32_t index) const;

private:
    NamedEntries<TerrainEntry> entries_;
};

// A mission as the host sees it: created from settings or loaded from a saved file.
struct MissionView {
    std::string source; // "created" or the saved mission's name
    int32_t missionType = 0;
    std::string aircraft; // internal names
    std::string map;
    int32_t year = 0;
    int32_t month = 1;
    int32_t day = 1;
    int32_t timeOfDay = 0;
    int32_t weather = 0;
    int32_t airActivity = 0;
    int32_t airDefenseActivity = 0;
    std::string details;
    bool hasDetails = false;
    int32_t objectValue = 0; // the aircraft's mission object value
};

class MissionStore final : public MissionService {
public:
    MissionStore(AircraftList* aircraft, TerrainCatalog* terrains)
        : aircraft_(aircraft), terrains_(terrains) {}

    // LoadSavedMission: 1 when the saved mission was read and its aircraft and map are
    //   installed; it becomes the current mission. 0 otherwise (LastError says why; the current
    //   mission is unchanged).
    // ReadMissionHeader: fills every field of the header. Names are cut to 259 bytes (never
    //   inside a double-byte character) and terminated. A mission with details gets a block
    //   allocated through the client memory under the client tag; the caller owns it. A mission
    //   that cannot be read leaves the header zeroed with empty names (date 0, 1, 1) and no
    //   block, and LastError says why (file, line and what to do); it is empty after a mission
    //   that was read.
    // CreateMission: records the mission and makes it current: 1 on success; 0 (nothing changes)
    //   when the aircraft or map is not installed, the type is outside 0..16 or the date is
    //   invalid. Time, weather and activity indexes outside their tables are recorded as 0
    //   (random). None takes the defaults: the first available aircraft with a display name, the
    //   first shown terrain with a display name, the aircraft's first mission type and first year.
    // GetCurrentMission: a kCurrentMissionRecordSize-byte record whose 32-bit value at byte 4924
    //   is the current mission's aircraft object value (every other byte is zero); none before
    //   any mission.
    MENU_OVERRIDES(MENU_MISSION_SERVICE)

    // Host side: the plug-in whose blocks ReadMissionHeader allocates (set while it is loaded;
    // none means no details block is handed out).
    void SetClientMemory(MemoryService* memory, const char* tag);
    // A relative directory is made absolute against the current directory now, so that a
    // plug-in changing the current directory (as the load page does) cannot redirect the reads.
    void SetMissionDirectory(const std::string& directory);
    const std::string& MissionDirectory() const { return directory_; }
    const MissionView* Current() const { return hasCurrent_ ? &current_ : nullptr; }
    // One line about the current mission for the view; "no mission" before any.
    std::string DescribeCurrentMission() const;
    const std::string& LastError() const { return lastError_; }
    // Reads a saved mission (host side, also used by the services above).
    bool ReadSavedMission(const char* name, MissionView* out);

private:
    bool MakeCurrent(const MissionView& mission);
    // The saved mission's file: from the index when it knows the name (`indexed` is then true),
    // else by a search of the folder.
    std::string FindMissionFile(const char* name, bool* indexed);
    std::string SearchMissionFile(const char* name);

    // The folder's "*.MSN" files by name ignoring ASCII case, the first the search returns for
    // each, so a listing that reads every header scans the folder once instead of once a header.
    // A name it knows is read without looking at the folder (a file gone since is searched for
    // again); a name it does not know makes it again when the folder's time stamp changed.
    struct MissionIndex {
        std::filesystem::file_time_type stamp{};
        bool built = false;
        std::unordered_map<std::string, std::string> files; // folded file name -> name on disk
    };
    const std::string* IndexedMissionFile(const std::string& fileName);
    void DropMissionIndex() { index_ = MissionIndex{}; }

    AircraftList* aircraft_;
    TerrainCatalog* terrains_;
    std::string directory_;
    MemoryService* clientMemory_ = nullptr;
    char clientTag_[8] = {};
    MissionView current_;
    bool hasCurrent_ = false;
    uint8_t record_[kCurrentMissionRecordSize] = {};
    std::string lastError_;
    MissionIndex index_;
};

// Loads the catalogues of a game folder and hands out the services. Typical use by the host:
//
//   GameData data;
//   IniResult r = data.Load(root);        // r.message names file, line and what to do
//   registry "OBJ" -> data.Objects(), "TER" -> data.Terrains(), "MSN" -> data.Missions()
//   data.Missions()->SetClientMemory(mem, "SMSN") while the plug-in is loaded
class GameData {
public:
    GameData();
    GameData(const GameData&) = delete;
    GameData& operator=(const GameData&) = delete;

    // Reads objects/aircraft.ini and terrains/terrains.ini under `root` and points the mission
    // service at root/missions (which need not exist). An entry in error is left out and named
    // in Skipped(); a file that cannot be read at all fails the load, and then nothing already
    // loaded changes.
    IniResult Load(const char* root);
    // The entries the last successful Load left out, each "<file>:<line>: what; what to do".
    const std::vector<std::string>& Skipped() const { return skipped_; }

    ObjectCatalog* Objects() { return objects_.get(); }
    TerrainCatalog* Terrains() { return terrains_.get(); }
    MissionStore* Missions() { return missions_.get(); }
    const std::string& Root() const { return root_; }

private:
    std::string root_;
    std::vector<std::string> skipped_;
    std::unique_ptr<ObjectCatalog> objects_;
    std::unique_ptr<TerrainCatalog> terrains_;
    std::unique_ptr<MissionStore> missions_;
};
