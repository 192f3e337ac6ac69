// menuhost's readers of game data: saved missions, the aircraft and terrain catalogues and the
// string tables. Each refusal must name its file and line; what is accepted must be consistent.
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "host/data/game_data.h"
#include "host/ini/ini_names.h"
#include "host/shell/text_service.h"

namespace fuzz {

namespace {

namespace fs = std::filesystem;

// True when the message starts with path.
bool Names(const std::string& message, const std::string& path) {
    return message.compare(0, path.size(), path) == 0;
}

// Counts what the mission reader hands out under the client tag.
class CountingMemory final : public MemoryService {
public:
    // Each allocation counts one, and a zero size still gets a real block so Free can pair with
    // it.
    void* Allocate(uint32_t size, int32_t, int32_t, const char*) override {
        ++live;
        return std::malloc(size == 0 ? 1 : size);
    }
    // Null is ignored without changing the count, so live returns to 0 only when every block
    // handed out is freed.
    void Free(void* block) override {
        if (block != nullptr) {
            --live;
            std::free(block);
        }
    }
    void ReleaseTag(const char*) override {}
    int live = 0;
};

// True when a NUL lies within the first size bytes.
bool Terminated(const char* text, size_t size) {
    return std::memchr(text, 0, size) != nullptr;
}

} // namespace

int FuzzSavedMission(const uint8_t* data, size_t size) {
    const fs::path folder = ScratchDir() / "missions";
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Each run overwrites the same file, which the store reads back under the name fuzz.
    FUZZ_CHECK(WriteBytes(folder / "Fuzz.MSN", data, size));

    AircraftList aircraft;
    AircraftEntry plane;
    plane.name = "F1";
    plane.displayName = "Falcon";
    plane.hasDisplayName = true;
    plane.missionTypes = 0x1FFFF;
    plane.objectValue = 1001;
    // One aircraft named F1 and one terrain named Isles: the only names that count as installed
    // below.
    aircraft.Assign({plane});
    TerrainCatalog terrains;
    TerrainEntry isles;
    isles.name = "Isles";
    isles.displayName = "Isles";
    isles.hasDisplayName = true;
    terrains.Assign({isles});
    MissionStore store(&aircraft, &terrains);
    store.SetMissionDirectory(folder.string());
    CountingMemory memory;
    store.SetClientMemory(&memory, "FUZZ");

    MissionView view;
    const bool read = store.ReadSavedMission("fuzz", &view);
    if (!read) {
        FUZZ_CHECK(store.LastError().find("Fuzz.MSN") != std::string::npos); // names the file
    } else {
        FUZZ_CHECK(!view.aircraft.empty() && !view.map.empty());
        FUZZ_CHECK(view.missionType >= 0 && view.missionType < kMissionTypeCount);
        FUZZ_CHECK(view.month >= 1 && view.month <= 12 && view.day >= 1 && view.day <= 31);
        FUZZ_CHECK(view.timeOfDay >= 0 && view.timeOfDay < kTimeOfDayCount);
        FUZZ_CHECK(view.weather >= 0 && view.weather < kWeatherCount);
    }

    MissionHeader header;
    // Filled with a non-zero pattern so a field the reader leaves unwritten shows up, above all a
    // missing terminator.
    std::memset(&header, 0x5A, sizeof header);
    store.ReadMissionHeader("fuzz", &header);
    FUZZ_CHECK(Terminated(header.aircraftName, sizeof header.aircraftName));
    FUZZ_CHECK(Terminated(header.mapName, sizeof header.mapName));
    if (read) {
        // The header's aircraft name must match the start of the view's aircraft name.
        FUZZ_CHECK(
            view.aircraft.compare(0, std::strlen(header.aircraftName), header.aircraftName) == 0);
        FUZZ_CHECK(header.missionType == view.missionType && header.date.month == view.month);
        FUZZ_CHECK((header.details != nullptr) == view.hasDetails);
        if (header.details != nullptr) {
            FUZZ_CHECK(view.details == header.details);
        }
    } else {
        // A refused file must leave an empty header with no details.
        FUZZ_CHECK(header.aircraftName[0] == 0 && header.mapName[0] == 0);
        FUZZ_CHECK(header.details == nullptr && header.missionType == 0);
    }
    // details came from the counting memory, so freeing it must bring the count back to 0; any
    // other block still live is a leak.
    memory.Free(header.details);
    FUZZ_CHECK(memory.live == 0);

    // Loading makes it current exactly when it reads and names what is installed.
    const bool installed = read && FoldIniName(view.aircraft.c_str()) == "f1" &&
                           FoldIniName(view.map.c_str()) == "isles";
    FUZZ_CHECK(store.LoadSavedMission("fuzz") == (installed ? 1 : 0));
    FUZZ_CHECK((store.Current() != nullptr) == installed);
    return 0;
}

int FuzzCatalog(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte chooses the catalogue; the rest is its file.
    const fs::path path = ScratchDir() / "catalog.ini";
    FUZZ_CHECK(WriteBytes(path, data + 1, size - 1));
    const std::string shown = path.string();
    // An even first byte selects the aircraft catalogue, an odd one the terrain catalogue; e.g.
    // 0x03 selects terrain, and the remaining size - 1 bytes are the file.
    if (data[0] % 2 == 0) {
        std::vector<AircraftEntry> entries;
        const IniResult result = ParseAircraftCatalog(shown.c_str(), &entries);
        if (result.ok == 0) {
            // A refusal must name the file and hand back no entries.
            FUZZ_CHECK(Names(result.message, shown) && entries.empty());
            return 0;
        }
        std::set<int32_t> values;
        AircraftList list;
        list.Assign(entries);
        for (size_t i = 0; i < entries.size(); ++i) {
            const AircraftEntry& e = entries[i];
            FUZZ_CHECK(!e.name.empty() && e.name.size() < 260);
            // Object values must be non-zero and unique; insert's second is false on a repeat.
            FUZZ_CHECK(e.objectValue != 0 && values.insert(e.objectValue).second);
            // Each entry must be found at its own index, both by name and by object value, in the
            // list Assign built.
            FUZZ_CHECK(list.FindByName(e.name.c_str()) == static_cast<int32_t>(i));
            FUZZ_CHECK(list.IndexOfObjectValue(e.objectValue) == static_cast<int32_t>(i));
            // No mission-type bit may be set at or above kMissionTypeCount.
            FUZZ_CHECK((e.missionTypes >> kMissionTypeCount) == 0);
        }
    } else {
        std::vector<TerrainEntry> entries;
        const IniResult result = ParseTerrainCatalog(shown.c_str(), &entries);
        if (result.ok == 0) {
            FUZZ_CHECK(Names(result.message, shown) && entries.empty());
            return 0;
        }
        TerrainCatalog catalog;
        catalog.Assign(entries);
        for (size_t i = 0; i < entries.size(); ++i) {
            FUZZ_CHECK(!entries[i].name.empty() && entries[i].name.size() < 260);
            FUZZ_CHECK(catalog.FindByName(entries[i].name.c_str()) == static_cast<int32_t>(i));
        }
    }
    return 0;
}

int FuzzStringTable(const uint8_t* data, size_t size) {
    const std::string shown = "text/Fuzz.str";
    host::HostText::Table table;
    const bool ok = host::ParseStringTable(
        shown, std::string(reinterpret_cast<const char*>(data), size), &table);
    FUZZ_CHECK(ok == table.ok);
    if (!ok) {
        // The error must start with the shown path and a colon.
        FUZZ_CHECK(Names(table.error, shown + ":"));
        return 0;
    }
    // byKey must be as large as entries, and each key's index must fall within entries.
    FUZZ_CHECK(table.byKey.size() == table.entries.size());
    for (const auto& entry : table.byKey) {
        FUZZ_CHECK(entry.second < table.entries.size());
        const std::string& key = table.entries[entry.second].first;
        FUZZ_CHECK(!key.empty() && key.find('\0') == std::string::npos);
        FUZZ_CHECK(table.entries[entry.second].second.find('\0') == std::string::npos);
    }
    return 0;
}

} // namespace fuzz
