/*
 * MissionStore finds saved missions in its folder, reads them into MissionView values and keeps
 * one as the current mission, together with a byte record for the shell. A lookup goes through
 * FindMissionFile to IndexedMissionFile, which caches the folder's *.MSN listing by folded name,
 * and falls back to SearchMissionFile. ReadSavedMission parses the file, and MakeCurrent checks
 * the names against the catalogues before it replaces current_ and record_. lastError_ is shared
 * by every operation and holds the reason for a failure. SetMissionDirectory should run before any
 * lookup, because an empty directory turns off the index and makes searches use the current
 * directory.
 */
#include "host/data/mission_store.h"

#include <cstdio>
#include <cstring>
#include <system_error>

#include "host/data/entry_fields.h"
#include "platform/platform.h"

using namespace entry_fields;

namespace {

// Refuses anything that could leave the folder or could not fit: a null or empty name, "." and
// "..", control bytes, and the separator and wildcard characters of a file name.
bool IsUnsafeMissionName(const char* name) {
    if (name == nullptr || name[0] == '\0') {
        return true;
    }
    const size_t length = strnlen(name, MissionHeader::kNameSize);
    // The name gets ".MSN" appended, so its length plus four bytes plus the terminator must fit in
    // kNameSize; a length of kNameSize - 4 or more is refused.
    if (length >= static_cast<size_t>(MissionHeader::kNameSize) - 4) {
        return true;
    }
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
        return true;
    }
    for (size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        // A lead byte in the final position has no trail byte to skip, so it is checked as a plain
        // byte.
        if (platform::IsLeadByte(byte) != 0 && i + 1 < length) {
            ++i; // a double-byte character: its trail byte may look like "\\" and is no separator
            continue;
        }
        if (byte < 0x20 || std::strchr("\\/:*?\"<>|", byte) != nullptr) {
            return true;
        }
    }
    return false;
}

// A header field that may be unterminated: at most kNameSize bytes.
std::string BoundedName(const char* text) {
    return std::string(text, strnlen(text, MissionHeader::kNameSize));
}

int32_t Clamp(int32_t value, int32_t count) {
    // Any value outside 0..count-1 becomes 0: with a count of 8, both -1 and 8 give 0, while 7
    // stays 7.
    return value >= 0 && value < count ? value : 0;
}

} // namespace

void MissionStore::SetMissionDirectory(const std::string& directory) {
    std::string native = directory;
#if !defined(_WIN32)
    // Off Windows, backslashes become slashes, so a folder written Windows-style still resolves.
    for (char& c : native) {
        if (c == '\\') {
            c = '/';
        }
    }
#endif
    std::error_code error;
    const std::filesystem::path absolute =
        native.empty() ? std::filesystem::path() : std::filesystem::absolute(native, error);
    // An empty directory stays empty, and when absolute() fails the text is kept as given instead
    // of being dropped.
    directory_ = native.empty() || error ? native : absolute.string();
}

void MissionStore::SetClientMemory(MemoryService* memory, const char* tag) {
    clientMemory_ = memory;
    // Zeroing first and then copying at most sizeof clientTag_ - 1 bytes leaves the tag terminated
    // even when the given tag is longer; a null tag leaves it empty.
    std::memset(clientTag_, 0, sizeof clientTag_);
    if (tag != nullptr) {
        std::strncpy(clientTag_, tag, sizeof clientTag_ - 1);
    }
}

namespace {

// Folds ASCII letters byte by byte, as the folder search matches names.
std::string FoldFileName(const std::string& name) {
    std::string out = name;
    for (char& c : out) {
        // Only ASCII A-Z change; bytes from 0x80 up pass unchanged.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

} // namespace

const std::string* MissionStore::IndexedMissionFile(const std::string& fileName) {
    if (directory_.empty()) {
        return nullptr; // relative to whatever directory is current: nothing to keep
    }
    const std::string key = FoldFileName(fileName);
    if (index_.built) {
        // A hit needs no look at the folder: the read itself finds out when the file is gone.
        const auto it = index_.files.find(key);
        if (it != index_.files.end()) {
            // The pointer points into index_.files and stays valid only until DropMissionIndex or
            // a rebuild replaces the map.
            return &it->second;
        }
    }
    // Not indexed yet, or a name the index does not know: index the folder again when it changed.
    std::error_code error;
    const std::filesystem::file_time_type stamp =
        std::filesystem::last_write_time(std::filesystem::path(directory_), error);
    // When the folder's stamp cannot be read, the index is dropped and the caller falls back to a
    // direct search.
    if (error) {
        DropMissionIndex();
        return nullptr;
    }
    // The stamp has not changed since the index was built, so the name is not in the listing;
    // returning none lets the caller search the folder directly.
    if (index_.built && index_.stamp == stamp) {
        return nullptr;
    }
    DropMissionIndex();
    index_.stamp = stamp;
    // built is set even when FindFirst finds nothing, so an empty folder is not listed again until
    // its stamp changes.
    index_.built = true;
    platform::FindData found{};
    void* search = platform::FindFirst((directory_ + "/*.MSN").c_str(), &found);
    if (search != nullptr) {
        do {
            if ((found.attributes & platform::kAttributeDirectory) == 0) {
                const std::string onDisk(found.name, strnlen(found.name, sizeof found.name));
                // emplace keeps the first file the search returns when two names fold to the same
                // key.
                index_.files.emplace(FoldFileName(onDisk), onDisk);
            }
        } while (platform::FindNext(search, &found) != 0);
        platform::FindClose(search);
    }
    const auto it = index_.files.find(key);
    return it != index_.files.end() ? &it->second : nullptr;
}

std::string MissionStore::FindMissionFile(const char* name, bool* indexed) {
    *indexed = false;
    // The name is checked before it is joined into any path, so a refused name never reaches the
    // index or the folder search.
    if (IsUnsafeMissionName(name)) {
        lastError_ = std::string("saved mission name \"") + (name != nullptr ? name : "") +
                     "\" is not a plain file name";
        return std::string();
    }
    const std::string* onDisk = nullptr;
    try {
        // Building the key or the index can allocate; if that throws, the half-built index is
        // dropped and the search below is used.
        onDisk = IndexedMissionFile(std::string(name) + ".MSN");
    } catch (...) { // out of memory while indexing: search as without an index
        DropMissionIndex();
    }
    if (onDisk != nullptr) {
        *indexed = true;
        return directory_ + "/" + *onDisk;
    }
    // Not in the index: a file made since within the stamp's resolution, or a name the search
    // matches in another way; ask the folder itself.
    return SearchMissionFile(name);
}

std::string MissionStore::SearchMissionFile(const char* name) {
    // Without a directory, the search runs in the current directory.
    std::string dir = directory_.empty() ? std::string(".") : directory_;
    // The search matches ignoring case, as the mission list of the plug-ins does.
    const std::string pattern = dir + "/" + name + ".MSN";
    platform::FindData found{};
    void* search = platform::FindFirst(pattern.c_str(), &found);
    if (search == nullptr) {
        lastError_ = "no saved mission " + std::string(name) + ".MSN in " + dir;
        return std::string();
    }
    std::string path;
    // The loop stops at the first match that is not a directory; if every match is a directory,
    // path stays empty and the error below is set.
    do {
        if ((found.attributes & platform::kAttributeDirectory) == 0) {
            path = dir + "/" + std::string(found.name, strnlen(found.name, sizeof found.name));
        }
    } while (path.empty() && platform::FindNext(search, &found) != 0);
    platform::FindClose(search);
    if (path.empty()) {
        lastError_ = "saved mission " + std::string(name) + ".MSN in " + dir + " is a directory";
    }
    return path;
}

bool MissionStore::ReadSavedMission(const char* name, MissionView* out) {
    bool indexed = false;
    std::string path = FindMissionFile(name, &indexed);
    if (path.empty()) {
        return false;
    }
    IniFile file;
    IniResult result = ParseIniFile(path.c_str(), &file);
    if (result.notFound != 0 && indexed) {
        // Removed since the folder was indexed: forget the index and search the folder.
        DropMissionIndex();
        path = SearchMissionFile(name);
        if (path.empty()) {
            return false;
        }
        result = ParseIniFile(path.c_str(), &file);
    }
    MissionView mission;
    mission.source = name;
    const IniSection* section = nullptr;
    if (result.ok != 0) {
        // Every section must be [Mission]; the first other section stops the reading with an
        // error, and when several [Mission] sections appear, the last one is used.
        for (const IniSection& s : file.sections) {
            if (!SameIniName(s.name, "mission")) {
                result = MakeIniError(path.c_str(), s.line,
                                      "unknown section [%s]; a saved mission has only [Mission]",
                                      Text(s.name).c_str());
                break;
            }
            section = &s;
        }
    }
    if (result.ok != 0 && section == nullptr) {
        result = MakeIniError(path.c_str(), 0, "no [Mission] section; add one");
    }
    enum {
        kAircraft,
        kMap,
        kType,
        kYear,
        kMonth,
        kDay,
        kTime,
        kWeather,
        kAirActivity,
        kAirDefenseActivity,
        kDetails,
        kKeyCount
    };
    // The order of names must match the enum, because keys[k] and kKeys.names[k] are both indexed
    // by it; the list text is used only in the unknown-key message.
    static constexpr KnownKeys<kKeyCount> kKeys = {
        {"Aircraft", "Map", "Type", "Year", "Month", "Day", "Time", "Weather", "AirActivity",
         "AirDefenseActivity", "Details"},
        "Aircraft, Map, Type, Year, Month, Day, Time, Weather, AirActivity, AirDefenseActivity, "
        "Details"};
    const IniEntry* keys[kKeyCount] = {};
    if (result.ok != 0) {
        // MatchKeys writes its error into result, and the steps below test result rather than the
        // return value.
        MatchKeys(path.c_str(), *section, kKeys, keys, &result);
    }
    if (result.ok != 0) {
        const IniEntry* aircraft = keys[kAircraft];
        const IniEntry* map = keys[kMap];
        // Both names are required and must not be empty; Text copies each into an owned
        // std::string for the mission.
        if (aircraft == nullptr || aircraft->text.empty() || map == nullptr || map->text.empty()) {
            result = MakeIniError(path.c_str(), section->line,
                                  "[Mission] needs Aircraft= and Map= with internal names");
        } else {
            mission.aircraft = Text(aircraft->text);
            mission.map = Text(map->text);
        }
    }
    // Each number in its range; the first that is not ends the reading.
    struct Number {
        int key;
        long long low;
        long long high;
        int32_t* out;
    };
    // Each row ties a key to its range and to the MissionView field it fills; an absent key keeps
    // the field's default, so a missing Year gives 0 and a missing Month gives 1.
    const Number numbers[] = {
        {kType, 0, kMissionTypeCount - 1, &mission.missionType},
        {kYear, INT32_MIN, INT32_MAX, &mission.year},
        {kMonth, 1, 12, &mission.month},
        {kDay, 1, 31, &mission.day},
        {kTime, 0, kTimeOfDayCount - 1, &mission.timeOfDay},
        {kWeather, 0, kWeatherCount - 1, &mission.weather},
        {kAirActivity, 0, kActivityLevelCount - 1, &mission.airActivity},
        {kAirDefenseActivity, 0, kActivityLevelCount - 1, &mission.airDefenseActivity},
    };
    for (const Number& n : numbers) {
        // Once one read fails, result.ok is 0 and the remaining rows are skipped, so the message
        // names the first bad number.
        if (result.ok != 0) {
            ReadInteger(path.c_str(), *section, keys[n.key], kKeys.names[n.key], n.low, n.high,
                        n.out, &result);
        }
    }
    if (result.ok == 0) {
        lastError_ = result.message;
        return false;
    }
    const IniEntry* details = keys[kDetails];
    // An empty Details= counts as no details.
    mission.hasDetails = details != nullptr && !details->text.empty();
    mission.details = mission.hasDetails ? Text(details->text) : std::string();
    *out = std::move(mission);
    return true;
}

void MissionStore::ReadMissionHeader(const char* name, MissionHeader* header) {
    if (header == nullptr) {
        return;
    }
    lastError_.clear(); // set again only when this mission cannot be read
    // The header starts zeroed with the date 0-1-1, so every early return hands back these
    // defaults, with empty names and no details block.
    std::memset(header, 0, sizeof *header);
    header->date.year = 0;
    header->date.month = 1;
    header->date.day = 1;
    try {
        MissionView mission;
        if (!ReadSavedMission(name, &mission)) {
            return;
        }
        header->missionType = mission.missionType;
        platform::MbCopy(header->aircraftName, mission.aircraft.c_str(),
                         sizeof header->aircraftName);
        platform::MbCopy(header->mapName, mission.map.c_str(), sizeof header->mapName);
        header->date.year = mission.year;
        header->date.month = mission.month;
        header->date.day = mission.day;
        // The block holds the text plus its terminator and is allocated under clientTag_; with no
        // client memory set, or when the allocation gives null, details stays zeroed.
        if (mission.hasDetails && clientMemory_ != nullptr) {
            const size_t size = mission.details.size() + 1;
            auto* block = static_cast<char*>(
                clientMemory_->Allocate(static_cast<uint32_t>(size), 0, 0, clientTag_));
            if (block != nullptr) {
                std::memcpy(block, mission.details.c_str(), size);
                header->details = block;
            }
        }
    } catch (...) {
        lastError_ = "out of memory while reading a saved mission";
    }
}

bool MissionStore::MakeCurrent(const MissionView& mission) {
    // The aircraft index is kept so that its object value can be read; the map only needs to be
    // found.
    const int32_t aircraft = aircraft_->FindByName(mission.aircraft.c_str());
    if (aircraft < 0) {
        lastError_ = "aircraft " + mission.aircraft + " is not installed";
        return false;
    }
    if (terrains_->FindByName(mission.map.c_str()) < 0) {
        lastError_ = "map " + mission.map + " is not installed";
        return false;
    }
    // Both checks come before any change, so a mission that fails them leaves current_, record_
    // and hasCurrent_ as they were.
    current_ = mission;
    current_.objectValue = aircraft_->Entry(aircraft)->objectValue;
    hasCurrent_ = true;
    // The record is rebuilt from zero each time, so only the object value at
    // kCurrentMissionObjectOffset is nonzero, written lowest byte first.
    std::memset(record_, 0, sizeof record_);
    PutInt32(record_, kCurrentMissionObjectOffset, current_.objectValue);
    lastError_.clear();
    return true;
}

int32_t MissionStore::LoadSavedMission(const char* name) {
    try {
        MissionView mission;
        // The && stops after a failed read, which leaves the lastError_ set by ReadSavedMission;
        // MakeCurrent runs only for a mission that was read.
        return ReadSavedMission(name, &mission) && MakeCurrent(mission) ? 1 : 0;
    } catch (...) {
        lastError_ = "out of memory while loading a saved mission";
        return 0;
    }
}

int32_t MissionStore::CreateMission(const MissionSettings* settings) {
    try {
        MissionView mission;
        mission.source = "created";
        if (settings == nullptr) {
            int32_t chosen = -1;
            // Each of the two loops stops at its first match, because its condition also tests
            // chosen < 0 or map < 0.
            for (int32_t i = 0; i < aircraft_->Count() && chosen < 0; ++i) {
                if (aircraft_->IsAvailable(i) != 0 && aircraft_->GetDisplayName(i) != nullptr) {
                    chosen = i;
                }
            }
            int32_t map = -1;
            for (int32_t i = 0; i < terrains_->Count() && map < 0; ++i) {
                if (terrains_->IsHidden(i) == 0 && terrains_->GetDisplayName(i) != nullptr) {
                    map = i;
                }
            }
            if (chosen < 0 || map < 0) {
                lastError_ = "no available aircraft or shown map for a default mission";
                return 0;
            }
            const AircraftEntry* entry = aircraft_->Entry(chosen);
            mission.aircraft = entry->name;
            mission.map = terrains_->GetName(map);
            // Counting down and overwriting leaves the lowest set bit: missionTypes 0b0110 sets 2
            // and then 1, giving type 1; with no bit set, the type stays 0.
            for (int32_t t = kMissionTypeCount - 1; t >= 0; --t) {
                if ((entry->missionTypes >> t) & 1u) {
                    mission.missionType = t;
                }
            }
            // Month and day keep their defaults of 1, and time, weather and both activities stay
            // 0.
            mission.year = entry->years[0];
        } else {
            const MissionHeader& header = settings->header;
            // Type and date are checked here; the names are checked later by MakeCurrent against
            // the catalogues.
            if (header.missionType < 0 || header.missionType >= kMissionTypeCount) {
                lastError_ = "mission type " + std::to_string(header.missionType) +
                             " is outside 0.." + std::to_string(kMissionTypeCount - 1);
                return 0;
            }
            if (header.date.month < 1 || header.date.month > 12 || header.date.day < 1 ||
                header.date.day > 31) {
                lastError_ = "mission date " + std::to_string(header.date.year) + "-" +
                             std::to_string(header.date.month) + "-" +
                             std::to_string(header.date.day) + " is not a date";
                return 0;
            }
            mission.missionType = header.missionType;
            // BoundedName reads at most kNameSize bytes, since the header's name fields may lack a
            // terminator.
            mission.aircraft = BoundedName(header.aircraftName);
            mission.map = BoundedName(header.mapName);
            mission.year = header.date.year;
            mission.month = header.date.month;
            mission.day = header.date.day;
            // Unlike type and date, out-of-range indexes do not fail the call; they are recorded
            // as 0.
            mission.timeOfDay = Clamp(settings->timeOfDay, kTimeOfDayCount);
            mission.weather = Clamp(settings->weather, kWeatherCount);
            mission.airActivity = Clamp(settings->airActivity, kActivityLevelCount);
            mission.airDefenseActivity = Clamp(settings->airDefenseActivity, kActivityLevelCount);
        }
        return MakeCurrent(mission) ? 1 : 0;
    } catch (...) {
        lastError_ = "out of memory while creating a mission";
        return 0;
    }
}

void MissionStore::GetCurrentMission(const uint8_t** holder) {
    if (holder != nullptr) {
        *holder = hasCurrent_ ? record_ : nullptr;
    }
}

std::string MissionStore::DescribeCurrentMission() const {
    if (!hasCurrent_) {
        return "no mission";
    }
    const MissionView& m = current_;
    // The display names are added only when Entry gives an entry for the found index, which the
    // nullptr checks below test.
    const AircraftEntry* aircraft = aircraft_->Entry(aircraft_->FindByName(m.aircraft.c_str()));
    const TerrainEntry* map = terrains_->Entry(terrains_->FindByName(m.map.c_str()));
    char date[64];
    // %02d pads month and day, so 1998, 3, 7 prints as 1998-03-07.
    std::snprintf(date, sizeof date, "%d-%02d-%02d", m.year, m.month, m.day);
    // A saved mission's line names it by its file name; a created one says only that it was
    // created.
    std::string text = m.source == "created" ? "created mission" : "saved mission " + m.source;
    text += ": type " + std::to_string(m.missionType);
    text += ", aircraft " + m.aircraft;
    if (aircraft != nullptr && aircraft->hasDisplayName) {
        text += " (" + aircraft->displayName + ")";
    }
    text += ", map " + m.map;
    if (map != nullptr && map->hasDisplayName) {
        text += " (" + map->displayName + ")";
    }
    text += std::string(", date ") + date;
    text += ", time of day " + std::to_string(m.timeOfDay);
    text += ", weather " + std::to_string(m.weather);
    text += ", air activity " + std::to_string(m.airActivity);
    text += ", air-defence activity " + std::to_string(m.airDefenseActivity);
    text += ", object value " + std::to_string(m.objectValue);
    if (m.hasDetails) {
        text += ", details: " + m.details;
    }
    return text;
}
