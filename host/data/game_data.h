// The game-data services of menuhost: the aircraft catalogue ("OBJ" and its ObjectList), the
// terrain catalogue ("TER") and the saved and current missions ("MSN"), all read from a game
// folder by GameData.
//
// Game folder: objects/aircraft.ini and terrains/terrains.ini (catalogs.h), missions/*.MSN
// (mission_store.h), every file INI text as host/ini/ini_loader.h reads it.
//
// Ownership: GameData owns the three services and everything they hand out. Texts, records and
// the ObjectList stay valid until the next successful Load or the GameData's end. Lookups by name
// are hashed (ASCII letters fold to lower case), never scans. No operation of a service throws.
//
// Results: loading answers an IniResult as the INI reader does (ok 1, or a message naming the
// file, the line and what to do); the services answer as the shell contract says.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/data/catalogs.h"
#include "host/data/mission_store.h"
#include "host/ini/ini_loader.h"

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
    [[nodiscard]] IniResult Load(const char* root);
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
