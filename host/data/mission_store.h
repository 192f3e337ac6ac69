// The saved and current missions ("MSN") of a game folder:
//
//   missions/*.MSN         one saved mission a file, named by its file name without extension
//       [Mission]
//       Aircraft=, Map=        internal names (required)
//       Type=                  0..16 (default 0)
//       Year=, Month=, Day=    default 0, 1, 1; month 1..12, day 1..31
//       Time=, Weather=, AirActivity=, AirDefenseActivity=   indexes, default 0
//       Details=Text           optional; a mission with details hands the reader a block
//
//
// Unknown keys and sections, values out of range and text where a number belongs are errors
// with file, line and what to do. No operation of the service throws.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>

#include "framework/contract.h"
#include "host/data/catalogs.h"
#include "host/ini/ini_loader.h"

constexpr int32_t kCurrentMissionRecordSize = kCurrentMissionRecordMinSize;
constexpr int32_t kTimeOfDayCount = 8;
constexpr int32_t kWeatherCount = 6;
constexpr int32_t kActivityLevelCount = 4;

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
