// The aircraft catalogue ("OBJ" and its ObjectList) and the terrain catalogue ("TER") of a game
// folder (INI text as host/ini/ini_loader.h reads it):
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
//
// Unknown keys and sections, values out of range and text where a number belongs are errors
// with file, line and what to do, so a misspelt key is never silently ignored. Lookups by name
// are hashed (ASCII letters fold to lower case), never scans. No operation of a service throws.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/contract.h"
#include "host/ini/index_table.h"
#include "host/ini/ini_loader.h"
#include "host/ini/ini_names.h"

constexpr int32_t kMissionTypeCount = 17; // types 0..16
constexpr int32_t kAircraftClassId = 1;   // FindClass("AircraftObject")
constexpr int32_t kAircraftRecordSize = kAircraftRecordMinSize;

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
[[nodiscard]] IniResult ParseAircraftCatalog(const char* path, std::vector<AircraftEntry>* out,
                                             std::vector<std::string>* skipped = nullptr);
[[nodiscard]] IniResult ParseTerrainCatalog(const char* path, std::vector<TerrainEntry>* out,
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
    [[nodiscard]] IniResult Load(const char* path);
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

    [[nodiscard]] IniResult Load(const char* path);
    void Assign(std::vector<TerrainEntry> entries);
    const TerrainEntry* Entry(int32_t index) const;

private:
    NamedEntries<TerrainEntry> entries_;
};
