/*
 * Reads the aircraft and terrain catalogue INI files into entry vectors and serves them through
 * the menu services. Each Parse function loads the INI file and checks each section's keys. On an
 * error it either fails the whole file or, when given a skipped list, drops the bad section and
 * records why. Load runs the parser and passes the entries to Assign only on success, so a failed
 * load keeps the previous entries. Assign rebuilds the name index and, for aircraft, the
 * object-value index and the record slots, which the service getters then read by index.
 */
#include "host/data/catalogs.h"

#include <cstring>
#include <new>

#include "host/data/entry_fields.h"

using namespace entry_fields;

namespace {

constexpr int32_t kFirstAutoObjectValue = 1001;

bool ReadMissionTypes(const char* path, const IniSection& section, const IniEntry* entry,
                      uint32_t* out, IniResult* error) {
    // A mask with one bit for each of the 17 types, which is 0x1FFFF.
    constexpr uint32_t kAll = (1u << kMissionTypeCount) - 1u;
    // An absent key and the word ALL both mean every type. Empty text skips the loop below and
    // yields 0, meaning no types.
    if (entry == nullptr || SameIniName(entry->text, "all")) {
        *out = kAll;
        return true;
    }
    uint32_t types = 0;
    size_t start = 0;
    const std::string_view text = entry->text;
    // Each comma-separated item is trimmed of spaces and tabs and sets one bit. For "0, 5" that
    // gives bits 0 and 5, which is 33. A trailing comma moves start past the end and ends the
    // loop.
    while (start < text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) {
            comma = text.size();
        }
        std::string_view item = text.substr(start, comma - start);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) {
            item.remove_prefix(1);
        }
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) {
            item.remove_suffix(1);
        }
        long long type = 0;
        // The range check keeps the shift below 17, well inside the 32-bit mask.
        if (!ParseInteger(item, 0, kMissionTypeCount - 1, &type)) {
            *error =
                MakeIniError(path, entry->line,
                             "MissionTypes of [%s] holds \"%s\"; list mission types 0 to %d "
                             "separated by commas, or write ALL",
                             Text(section.name).c_str(), Text(item).c_str(), kMissionTypeCount - 1);
            return false;
        }
        types |= 1u << type;
        start = comma + 1;
    }
    *out = types;
    return true;
}

} // namespace

// ---- aircraft ---------------------------------------------------------------------------------

namespace {

// The four year keys must stay adjacent and in this order: the loops below reach them as
// kFirstYear + k, and the names in kAircraftKeys follow the same order.
enum AircraftKey {
    kDisplayName,
    kAvailable,
    kMissionTypes,
    kFirstYear,
    kLastYear,
    kSecondFirstYear,
    kSecondLastYear,
    kSecondRangeCount,
    kObjectValue,
    kAircraftKeyCount
};

constexpr KnownKeys<kAircraftKeyCount> kAircraftKeys = {
    {"DisplayName", "Available", "MissionTypes", "FirstYear", "LastYear", "SecondFirstYear",
     "SecondLastYear", "SecondRangeCount", "ObjectValue"},
    "DisplayName, Available, MissionTypes, FirstYear, LastYear, SecondFirstYear, SecondLastYear, "
    "SecondRangeCount, ObjectValue"};

// One aircraft section into `entry`; its ObjectValue is checked against those of the entries
// already read (`values` indexes them by value).
bool ReadAircraftEntry(const char* path, const IniSection& section,
                       const std::vector<AircraftEntry>& read, const IndexTable& values,
                       AircraftEntry* entry, IniResult* error) {
    const IniEntry* keys[kAircraftKeyCount];
    if (!MatchKeys(path, section, kAircraftKeys, keys, error) ||
        !CheckInternalName(path, section, error)) {
        return false;
    }
    entry->name.assign(section.name);
    entry->line = section.line;
    ReadDisplayName(keys[kDisplayName], &entry->displayName, &entry->hasDisplayName);
    // Years are read into 32-bit values limited to the signed 16-bit range, then narrowed only
    // after every check has passed.
    int32_t years[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        const int key = kFirstYear + k;
        if (!ReadInteger(path, section, keys[key], kAircraftKeys.names[key], -32768, 32767,
                         &years[k], error)) {
            return false;
        }
    }
    // Checks the pairs (FirstYear, LastYear) and (SecondFirstYear, SecondLastYear). A zero means
    // the year is not given, so 1950 with 0 passes, while 1950 followed by 1940 fails.
    for (int k = 0; k < 4; k += 2) {
        if (years[k] != 0 && years[k + 1] != 0 && years[k] > years[k + 1]) {
            *error = MakeIniError(
                path, section.line, "[%s] has %s %d after %s %d; swap or correct them",
                Text(section.name).c_str(), Text(kAircraftKeys.names[kFirstYear + k]).c_str(),
                years[k], Text(kAircraftKeys.names[kFirstYear + k + 1]).c_str(), years[k + 1]);
            return false;
        }
    }
    // This preset stands as the default that ReadInteger keeps when the key is absent. Any nonzero
    // second year makes it 1.
    int32_t count = (years[2] != 0 || years[3] != 0) ? 1 : 0;
    if (!ReadInteger(path, section, keys[kSecondRangeCount], "SecondRangeCount", -32768, 32767,
                     &count, error) ||
        !ReadFlag(path, section, keys[kAvailable], "Available", &entry->available, error) ||
        !ReadMissionTypes(path, section, keys[kMissionTypes], &entry->missionTypes, error) ||
        !ReadInteger(path, section, keys[kObjectValue], "ObjectValue", 1, INT32_MAX,
                     &entry->objectValue, error)) {
        return false;
    }
    // Zero means no ObjectValue was given, since given values must be at least 1. Such entries get
    // a value after the whole file is read.
    if (entry->objectValue != 0) {
        const int32_t value = entry->objectValue;
        // `values` holds only earlier entries that gave a value, so a match points to the first
        // section that used it.
        const int32_t first = values.Find(IndexTable::HashNumber(value), [&](int32_t i) {
            return read[static_cast<size_t>(i)].objectValue == value;
        });
        if (first >= 0) {
            *error = MakeIniError(path, section.line,
                                  "[%s] repeats ObjectValue %d of the aircraft at line %d; "
                                  "give every aircraft its own value",
                                  Text(section.name).c_str(), value,
                                  read[static_cast<size_t>(first)].line);
            return false;
        }
    }
    for (int k = 0; k < 4; ++k) {
        entry->years[k] = static_cast<int16_t>(years[k]);
    }
    entry->secondRangeCount = static_cast<int16_t>(count);
    return true;
}

// What a tolerant reader does with an entry it cannot use: the whole catalogue fails when there
// is no list to name it in, otherwise the entry is named there and left out.
bool LeaveOut(const IniResult& result, std::vector<std::string>* skipped) {
    if (skipped == nullptr) {
        return false;
    }
    skipped->push_back(result.message + " (this entry is left out)");
    return true;
}

} // namespace

IniResult ParseAircraftCatalog(const char* path, std::vector<AircraftEntry>* out,
                               std::vector<std::string>* skipped) {
    IniFile file;
    IniResult result = ParseIniFile(path, &file);
    if (result.ok == 0) {
        return result;
    }
    std::vector<AircraftEntry> entries;
    // Reserving for every section keeps later push_backs from reallocating; the index lambdas
    // refer to `entries` by index, not by pointer.
    entries.reserve(file.sections.size());
    IndexTable values; // of the entries that give their ObjectValue
    // Builds, for a given value, the equality test that the IndexTable calls on the entry indexes
    // stored under a matching hash.
    const auto sameValue = [&entries](int32_t value) {
        return [&entries, value](int32_t i) {
            return entries[static_cast<size_t>(i)].objectValue == value;
        };
    };
    for (const IniSection& section : file.sections) {
        AircraftEntry entry;
        // `result` holds the entry's error message here, which LeaveOut copies into `skipped`.
        if (!ReadAircraftEntry(path, section, entries, values, &entry, &result)) {
            if (!LeaveOut(result, skipped)) {
                return result;
            }
            continue;
        }
        if (entry.objectValue != 0) {
            // The index is the position this entry takes in the push_back below.
            values.Insert(IndexTable::HashNumber(entry.objectValue),
                          static_cast<int32_t>(entries.size()), sameValue(entry.objectValue));
        }
        entries.push_back(std::move(entry));
    }
    // Entries without a value get the smallest unused ones, in file order; the values handed out
    // rise, so only those given in the file can be in the way.
    int32_t next = kFirstAutoObjectValue;
    for (AircraftEntry& entry : entries) {
        if (entry.objectValue == 0) {
            while (values.Find(IndexTable::HashNumber(next), sameValue(next)) >= 0) {
                ++next;
            }
            entry.objectValue = next++;
        }
    }
    *out = std::move(entries);
    return MakeIniSuccess();
}

IniResult AircraftList::Load(const char* path) {
    std::vector<AircraftEntry> entries;
    IniResult result = ParseAircraftCatalog(path, &entries);
    if (result.ok != 0) {
        Assign(std::move(entries));
    }
    return result;
}

// Replacing the entries frees every earlier record, so pointers from GetRecord are invalid after
// this call. The emptied slots are sized to match the new entries.
void AircraftList::Assign(std::vector<AircraftEntry> entries) {
    entries_.Assign(std::move(entries));
    records_.clear();
    records_.resize(entries_.All().size());
    byValue_.Clear();
    const std::vector<AircraftEntry>& all = entries_.All();
    byValue_.Reserve(all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        const int32_t value = all[i].objectValue;
        // Each object value is indexed to its position. The loop trusts that values are already
        // unique and nonzero, as ParseAircraftCatalog makes them.
        byValue_.Insert(
            IndexTable::HashNumber(value), static_cast<int32_t>(i),
            [&all, value](int32_t j) { return all[static_cast<size_t>(j)].objectValue == value; });
    }
}

const AircraftEntry* AircraftList::Entry(int32_t index) const {
    return entries_.At(index);
}

int32_t AircraftList::IndexOfObjectValue(int32_t value) const {
    const std::vector<AircraftEntry>& all = entries_.All();
    return byValue_.Find(IndexTable::HashNumber(value), [&all, value](int32_t i) {
        return all[static_cast<size_t>(i)].objectValue == value;
    });
}

int32_t AircraftList::Count() {
    return entries_.Count();
}

const char* AircraftList::GetDisplayName(int32_t index) {
    return entries_.DisplayName(index);
}

const char* AircraftList::GetName(int32_t index) {
    return entries_.Name(index);
}

int32_t AircraftList::FindByName(const char* name) {
    return entries_.Find(name);
}

// Returns 0 and gives no record when `holder` is null, even for a valid index, because the record
// is only looked up when there is somewhere to put it.
int32_t AircraftList::GetRecord(int32_t index, const uint8_t** holder) {
    const AircraftEntry* entry = Entry(index);
    uint8_t* record = nullptr;
    if (entry != nullptr && holder != nullptr) {
        std::unique_ptr<uint8_t[]>& made = records_[static_cast<size_t>(index)];
        // The record is built once per entry and reused. If allocation fails the slot stays empty,
        // so a later call tries again.
        if (made == nullptr) {
            // The trailing () zero-fills the record, so every field other than the five written
            // below reads as zero.
            made.reset(new (std::nothrow) uint8_t[kAircraftRecordSize]());
            if (made != nullptr) {
                PutInt16(made.get(), kAircraftFirstYearOffset, entry->years[0]);
                PutInt16(made.get(), kAircraftLastYearOffset, entry->years[1]);
                PutInt16(made.get(), kAircraftSecondFirstYearOffset, entry->years[2]);
                PutInt16(made.get(), kAircraftSecondLastYearOffset, entry->years[3]);
                PutInt16(made.get(), kAircraftSecondRangeCountOffset, entry->secondRangeCount);
            }
        }
        record = made.get();
    }
    if (holder != nullptr) {
        *holder = record;
    }
    return record != nullptr ? 1 : 0;
}

int32_t AircraftList::IsAvailable(int32_t index) {
    const AircraftEntry* entry = Entry(index);
    return entry != nullptr && entry->available ? 1 : 0;
}

// The third argument is ignored; the answer depends only on the entry's mission-type mask.
int32_t AircraftList::SupportsMissionType(int32_t index, int32_t missionType, int32_t) {
    const AircraftEntry* entry = Entry(index);
    // Rejecting types outside 0..16 also keeps the shift within the 32 bits of the mask.
    if (entry == nullptr || missionType < 0 || missionType >= kMissionTypeCount) {
        return 0;
    }
    return (entry->missionTypes >> missionType) & 1u ? 1 : 0;
}

// Answers the value itself when some aircraft has it, else 0. Zero is never looked up, since no
// entry holds it.
int32_t AircraftList::LookupMissionObject(int32_t value) {
    return value != 0 && IndexOfObjectValue(value) >= 0 ? value : 0;
}

int32_t ObjectCatalog::FindClass(const char* name) {
    // FoldIniName lower-cases the name, so "AIRCRAFTOBJECT" matches as well.
    return name != nullptr && FoldIniName(name) == "aircraftobject" ? kAircraftClassId : -1;
}

void ObjectCatalog::GetClassList(int32_t classId, ObjectList** holder) {
    if (holder != nullptr) {
        *holder = classId == kAircraftClassId ? &aircraft_ : nullptr;
    }
}

// ---- terrains ---------------------------------------------------------------------------------

IniResult ParseTerrainCatalog(const char* path, std::vector<TerrainEntry>* out,
                              std::vector<std::string>* skipped) {
    IniFile file;
    IniResult result = ParseIniFile(path, &file);
    if (result.ok == 0) {
        return result;
    }
    enum { kName, kHidden, kKeyCount };
    static constexpr KnownKeys<kKeyCount> kKeys = {{"DisplayName", "Hidden"},
                                                   "DisplayName, Hidden"};
    std::vector<TerrainEntry> entries;
    entries.reserve(file.sections.size());
    for (const IniSection& section : file.sections) {
        TerrainEntry entry;
        // The name and line are set before the checks, though a section that fails is dropped
        // either way.
        entry.name.assign(section.name);
        entry.line = section.line;
        const IniEntry* keys[kKeyCount];
        if (!MatchKeys(path, section, kKeys, keys, &result) ||
            !CheckInternalName(path, section, &result) ||
            !ReadFlag(path, section, keys[kHidden], "Hidden", &entry.hidden, &result)) {
            if (!LeaveOut(result, skipped)) {
                return result;
            }
            continue;
        }
        // The display name is read only once the section has passed every check that can fail.
        ReadDisplayName(keys[kName], &entry.displayName, &entry.hasDisplayName);
        entries.push_back(std::move(entry));
    }
    *out = std::move(entries);
    return MakeIniSuccess();
}

IniResult TerrainCatalog::Load(const char* path) {
    std::vector<TerrainEntry> entries;
    IniResult result = ParseTerrainCatalog(path, &entries);
    // On failure the previous entries are kept unchanged.
    if (result.ok != 0) {
        Assign(std::move(entries));
    }
    return result;
}

void TerrainCatalog::Assign(std::vector<TerrainEntry> entries) {
    entries_.Assign(std::move(entries));
}

const TerrainEntry* TerrainCatalog::Entry(int32_t index) const {
    return entries_.At(index);
}

int32_t TerrainCatalog::Count() {
    return entries_.Count();
}

const char* TerrainCatalog::GetDisplayName(int32_t index) {
    return entries_.DisplayName(index);
}

const char* TerrainCatalog::GetName(int32_t index) {
    return entries_.Name(index);
}

int32_t TerrainCatalog::FindByName(const char* name) {
    return entries_.Find(name);
}

// Out-of-range indexes answer 0, meaning not hidden.
int32_t TerrainCatalog::IsHidden(int32_t index) {
    const TerrainEntry* entry = Entry(index);
    return entry != nullptr && entry->hidden ? 1 : 0;
}
