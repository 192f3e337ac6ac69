/*
 * GameData builds its three services once, and Load refills them from a game folder. The mission
 * store is handed the aircraft list and the terrain catalogue, so missions are checked against the
 * same entries the catalogues hold.
 */
#include "host/data/game_data.h"

#include <filesystem>
#include <system_error>

// missions_ takes pointers into objects_ and terrains_; this works because both are declared
// before it and so are constructed first.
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
    // Trailing separators are removed, but a lone "/" stays, so a root of "/" does not become an
    // empty base.
    while (base.size() > 1 && (base.back() == '/' || base.back() == '\\')) {
        base.pop_back();
    }
    std::vector<AircraftEntry> aircraft;
    std::vector<TerrainEntry> terrains;
    const std::string aircraftPath = base + "/objects/aircraft.ini";
    const std::string terrainPath = base + "/terrains/terrains.ini";
    std::vector<std::string> skipped;
    // Both catalogues parse into locals, the terrain file only after the aircraft file succeeded,
    // and the services are assigned only once both succeeded.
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
