#include "host/data/game_data.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>
#include <utility>

#include "platform/platform.h"

namespace {

constexpr int32_t kFirstAutoObjectValue = 1001;

// Strict decimal integer: optional sign, digits, nothing else; within [low, high].
bool ParseInteger(std::string_view text, long long low, long long high, long long* out) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size()) {
        return false;
    }
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
        if (value > 1000000000000LL) {
            return false;
        }
    }
    value = negative ? -value : value;
    if (value < low || value > high) {
        return false;
    }
    *out = value;
    return true;
}

IniResult Ok() {
    IniResult result;
    result.ok = 1;
    return result;
}

std::string Text(std::string_view view) {
    return std::string(view);
}

// The keys a record knows, and each key of a section matched to one of them: the section is
// walked once, however many keys are looked up afterwards. slots[k] is the entry of known[k], or
// none when the section lacks it; a key that is none of them is an error naming the known ones.
template <size_t N> struct KnownKeys {
    std::string_view names[N];
    const char* list; // for messages: "A, B, C"
};

// Each reader answers true, or false with the error (file, line, what to do) in *error: the
// usual answer costs no result object.
template <size_t N>
bool MatchKeys(const char* path, const IniSection& section, const KnownKeys<N>& known,
               const IniEntry* (&slots)[N], IniResult* error) {
    for (const IniEntry*& slot : slots) {
        slot = nullptr;
    }
    size_t next = 0; // keys mostly come in the order they are known in: look there first
    for (const IniEntry& entry : section.entries) {
        const auto matches = [&entry](std::string_view name) {
            return name.size() == entry.name.size() && SameIniName(entry.name, name);
        };
        size_t k = next;
        if (k >= N || !matches(known.names[k])) {
            k = 0;
            while (k < N && !matches(known.names[k])) {
                ++k;
            }
        }
        if (k == N) {
            *error = MakeIniError(path, entry.line, "unknown key %s in [%s]; known keys are %s",
                                  Text(entry.name).c_str(), Text(section.name).c_str(), known.list);
            return false;
        }
        slots[k] = &entry; // names are unique in a section: one entry a key
        next = k + 1;
    }
    return true;
}

// Reads an integer key; an absent key (none) keeps *out. `key` names it in messages.
bool ReadInteger(const char* path, const IniSection& section, const IniEntry* entry,
                 std::string_view key, long long low, long long high, int32_t* out,
                 IniResult* error) {
    if (entry == nullptr) {
        return true;
    }
    long long value = 0;
    if (!ParseInteger(entry->text, low, high, &value)) {
        *error = MakeIniError(
            path, entry->line, "%s of [%s] is \"%s\"; write a whole number from %d to %d",
            Text(key).c_str(), Text(section.name).c_str(), Text(entry->text).c_str(),
            static_cast<int>(low), static_cast<int>(high));
        return false;
    }
    *out = static_cast<int32_t>(value);
    return true;
}

bool ReadFlag(const char* path, const IniSection& section, const IniEntry* entry,
              std::string_view key, bool* out, IniResult* error) {
    int32_t value = *out ? 1 : 0;
    const bool read = ReadInteger(path, section, entry, key, 0, 1, &value, error);
    *out = value != 0;
    return read;
}

bool ReadMissionTypes(const char* path, const IniSection& section, const IniEntry* entry,
                      uint32_t* out, IniResult* error) {
    constexpr uint32_t kAll = (1u << kMissionTypeCount) - 1u;
    if (entry == nullptr || SameIniName(entry->text, "all")) {
        *out = kAll;
        return true;
    }
    uint32_t types = 0;
    size_t start = 0;
    const std::string_view text = entry->text;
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

void PutInt16(uint8_t* record, int offset, int32_t value) {
    const auto bits = static_cast<uint16_t>(static_cast<int16_t>(value));
    record[offset] = static_cast<uint8_t>(bits & 0xFF);
    record[offset + 1] = static_cast<uint8_t>(bits >> 8);
}

void PutInt32(uint8_t* record, int offset, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        record[offset + i] = static_cast<uint8_t>((bits >> (8 * i)) & 0xFF);
    }
}

void ReadDisplayName(const IniEntry* entry, std::string* name, bool* has) {
    *has = entry != nullptr && !entry->text.empty();
    if (*has) {
        name->assign(entry->text);
    } else {
        name->clear();
    }
}

bool IsUnsafeMissionName(const char* name) {
    if (name == nullptr || name[0] == '\0') {
        return true;
    }
    const size_t length = strnlen(name, MissionHeader::kNameSize);
    if (length >= static_cast<size_t>(MissionHeader::kNameSize) - 4) {
        return true;
    }
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
        return true;
    }
    for (size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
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

// Internal names travel through 260-byte buffers (options, mission headers); a longer one could
// never be found again.
bool CheckInternalName(const char* path, const IniSection& section, IniResult* error) {
    if (section.name.size() >= static_cast<size_t>(MissionHeader::kNameSize)) {
        *error = MakeIniError(path, section.line,
                              "section name is longer than %d bytes; internal names must fit the "
                              "shell's name buffers, shorten it",
                              MissionHeader::kNameSize - 1);
        return false;
    }
    return true;
}

int32_t Clamp(int32_t value, int32_t count) {
    return value >= 0 && value < count ? value : 0;
}

} // namespace

// ---- aircraft ---------------------------------------------------------------------------------

namespace {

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
    int32_t years[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        const int key = kFirstYear + k;
        if (!ReadInteger(path, section, keys[key], kAircraftKeys.names[key], -32768, 32767,
                         &years[k], error)) {
            return false;
        }
    }
    for (int k = 0; k < 4; k += 2) {
        if (years[k] != 0 && years[k + 1] != 0 && years[k] > years[k + 1]) {
            *error = MakeIniError(
                path, section.line, "[%s] has %s %d after %s %d; swap or correct them",
                Text(section.name).c_str(), Text(kAircraftKeys.names[kFirstYear + k]).c_str(),
                years[k], Text(kAircraftKeys.names[kFirstYear + k + 1]).c_str(), years[k + 1]);
            return false;
        }
    }
    int32_t count = (years[2] != 0 || years[3] != 0) ? 1 : 0;
    if (!ReadInteger(path, section, keys[kSecondRangeCount], "SecondRangeCount", -32768, 32767,
                     &count, error) ||
        !ReadFlag(path, section, keys[kAvailable], "Available", &entry->available, error) ||
        !ReadMissionTypes(path, section, keys[kMissionTypes], &entry->missionTypes, error) ||
        !ReadInteger(path, section, keys[kObjectValue], "ObjectValue", 1, INT32_MAX,
                     &entry->objectValue, error)) {
        return false;
    }
    if (entry->objectValue != 0) {
        const int32_t value = entry->objectValue;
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
    entries.reserve(file.sections.size());
    IndexTable values; // of the entries that give their ObjectValue
    const auto sameValue = [&entries](int32_t value) {
        return [&entries, value](int32_t i) {
            return entries[static_cast<size_t>(i)].objectValue == value;
        };
    };
    for (const IniSection& section : file.sections) {
        AircraftEntry entry;
        if (!ReadAircraftEntry(path, section, entries, values, &entry, &result)) {
            if (!LeaveOut(result, skipped)) {
                return result;
            }
            continue;
        }
        if (entry.objectValue != 0) {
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
    return Ok();
}

IniResult AircraftList::Load(const char* path) {
    std::vector<AircraftEntry> entries;
    IniResult result = ParseAircraftCatalog(path, &entries);
    if (result.ok != 0) {
        Assign(std::move(entries));
    }
    return result;
}

void AircraftList::Assign(std::vector<AircraftEntry> entries) {
    entries_.Assign(std::move(entries));
    records_.clear();
    records_.resize(entries_.All().size());
    byValue_.Clear();
    const std::vector<AircraftEntry>& all = entries_.All();
    byValue_.Reserve(all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        const int32_t value = all[i].objectValue;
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

int32_t AircraftList::GetRecord(int32_t index, const uint8_t** holder) {
    const AircraftEntry* entry = Entry(index);
    uint8_t* record = nullptr;
    if (entry != nullptr && holder != nullptr) {
        std::unique_ptr<uint8_t[]>& made = records_[static_cast<size_t>(index)];
        if (made == nullptr) {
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

int32_t AircraftList::SupportsMissionType(int32_t index, int32_t missionType, int32_t) {
    const AircraftEntry* entry = Entry(index);
    if (entry == nullptr || missionType < 0 || missionType >= kMissionTypeCount) {
        return 0;
    }
    return (entry->missionTypes >> missionType) & 1u ? 1 : 0;
}

int32_t AircraftList::LookupMissionObject(int32_t value) {
    return value != 0 && IndexOfObjectValue(value) >= 0 ? value : 0;
}

int32_t ObjectCatalog::FindClass(const char* name) {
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
        ReadDisplayName(keys[kName], &entry.displayName, &entry.hasDisplayName);
        entries.push_back(std::move(entry));
    }
    *out = std::move(entries);
    return Ok();
}

IniResult TerrainCatalog::Load(const char* path) {
    std::vector<TerrainEntry> entries;
    IniResult result = ParseTerrainCatalog(path, &entries);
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

int32_t TerrainCatalog::IsHidden(int32_t index) {
    const TerrainEntry* entry = Entry(index);
    return entry != nullptr && entry->hidden ? 1 : 0;
}

// ---- missions ---------------------------------------------------------------------------------

void MissionStore::SetMissionDirectory(const std::string& directory) {
    std::string native = directory;
#if !defined(_WIN32)
    for (char& c : native) {
        if (c == '\\') {
            c = '/';
        }
    }
#endif
    std::error_code error;
    const std::filesystem::path absolute =
        native.empty() ? std::filesystem::path() : std::filesystem::absolute(native, error);
    directory_ = native.empty() || error ? native : absolute.string();
}

void MissionStore::SetClientMemory(MemoryService* memory, const char* tag) {
    clientMemory_ = memory;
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
            return &it->second;
        }
    }
    // Not indexed yet, or a name the index does not know: index the folder again when it changed.
    std::error_code error;
    const std::filesystem::file_time_type stamp =
        std::filesystem::last_write_time(std::filesystem::path(directory_), error);
    if (error) {
        DropMissionIndex();
        return nullptr;
    }
    if (index_.built && index_.stamp == stamp) {
        return nullptr;
    }
    DropMissionIndex();
    index_.stamp = stamp;
    index_.built = true;
    platform::FindData found{};
    void* search = platform::FindFirst((directory_ + "/*.MSN").c_str(), &found);
    if (search != nullptr) {
        do {
            if ((found.attributes & platform::kAttributeDirectory) == 0) {
                const std::string onDisk(found.name, strnlen(found.name, sizeof found.name));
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
    if (IsUnsafeMissionName(name)) {
        lastError_ = std::string("saved mission name \"") + (name != nullptr ? name : "") +
                     "\" is not a plain file name";
        return std::string();
    }
    const std::string* onDisk = nullptr;
    try {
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
    static constexpr KnownKeys<kKeyCount> kKeys = {
        {"Aircraft", "Map", "Type", "Year", "Month", "Day", "Time", "Weather", "AirActivity",
         "AirDefenseActivity", "Details"},
        "Aircraft, Map, Type, Year, Month, Day, Time, Weather, AirActivity, AirDefenseActivity, "
        "Details"};
    const IniEntry* keys[kKeyCount] = {};
    if (result.ok != 0) {
        MatchKeys(path.c_str(), *section, kKeys, keys, &result);
    }
    if (result.ok != 0) {
        const IniEntry* aircraft = keys[kAircraft];
        const IniEntry* map = keys[kMap];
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
    const int32_t aircraft = aircraft_->FindByName(mission.aircraft.c_str());
    if (aircraft < 0) {
        lastError_ = "aircraft " + mission.aircraft + " is not installed";
        return false;
    }
    if (terrains_->FindByName(mission.map.c_str()) < 0) {
        lastError_ = "map " + mission.map + " is not installed";
        return false;
    }
    current_ = mission;
    current_.objectValue = aircraft_->Entry(aircraft)->objectValue;
    hasCurrent_ = true;
    std::memset(record_, 0, sizeof record_);
    PutInt32(record_, kCurrentMissionObjectOffset, current_.objectValue);
    lastError_.clear();
    return true;
}

int32_t MissionStore::LoadSavedMission(const char* name) {
    try {
        MissionView mission;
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
            for (int32_t t = kMissionTypeCount - 1; t >= 0; --t) {
                if ((entry->missionTypes >> t) & 1u) {
                    mission.missionType = t;
                }
            }
            mission.year = entry->years[0];
        } else {
            const MissionHeader& header = settings->header;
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
            mission.aircraft = BoundedName(header.aircraftName);
            mission.map = BoundedName(header.mapName);
            mission.year = header.date.year;
            mission.month = header.date.month;
            mission.day = header.date.day;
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
    const AircraftEntry* aircraft = aircraft_->Entry(aircraft_->FindByName(m.aircraft.c_str()));
    const TerrainEntry* map = terrains_->Entry(terrains_->FindByName(m.map.c_str()));
    char date[64];
    std::snprintf(date, sizeof date, "%d-%02d-%02d", m.year, m.month, m.day);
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

// ---- game folder ------------------------------------------------------------------------------

GameData::GameData()
    : objects_(std::make_unique<ObjectCatalog>()), terrains_(std::make_unique<TerrainCatalog>()),
      missions_(std::make_unique<MissionStore>(&objects_->Aircraft(), terrains_.get())) {}

IniResult GameData::Load(const char* root) {
    if (root == nullptr || root[0] == '\0') {
        return MakeIniError("", 0,
                            "no game folder given; pass the folder that holds objects/ "
                            "and terrains/");
    }
    std::string base = root;
    while (base.size() > 1 && (base.back() == '/' || base.back() == '\\')) {
        base.pop_back();
    }
    std::vector<AircraftEntry> aircraft;
    std::vector<TerrainEntry> terrains;
    const std::string aircraftPath = base + "/objects/aircraft.ini";
    const std::string terrainPath = base + "/terrains/terrains.ini";
    std::vector<std::string> skipped;
    IniResult result = ParseAircraftCatalog(aircraftPath.c_str(), &aircraft, &skipped);
    if (result.ok != 0) {
        result = ParseTerrainCatalog(terrainPath.c_str(), &terrains, &skipped);
    }
    if (result.ok == 0) {
        if (result.notFound != 0) {
            result.message += " (every game folder needs objects/aircraft.ini and "
                              "terrains/terrains.ini)";
        }
        return result;
    }
    objects_->Aircraft().Assign(std::move(aircraft));
    terrains_->Assign(std::move(terrains));
    missions_->SetMissionDirectory(base + "/missions");
    root_ = base;
    skipped_ = std::move(skipped);
    return result;
}
