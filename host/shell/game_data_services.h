// OBJ, TER and MSN as the plug-ins see them: journaling wrappers over the game-data catalogues
// (host/data), which journal nothing themselves; they also hold the plug-in to list indexes
// within the count.
#pragma once

#include <cstdint>

#include "framework/contract.h"
#include "host/data/game_data.h"
#include "host/shell/journal.h"
#include "host/shell/memory_service.h"

namespace host {

class JournaledObjects final : public ObjectService {
public:
    JournaledObjects(Journal* journal, ObjectCatalog* inner);
    MENU_OVERRIDES(MENU_OBJECT_SERVICE)

private:
    class List final : public ObjectList {
    public:
        List(Journal* journal, AircraftList* inner) : journal_(journal), inner_(inner) {}
        MENU_OVERRIDES(MENU_OBJECT_LIST)

    private:
        Journal* journal_;
        AircraftList* inner_;
    };
    Journal* journal_;
    ObjectCatalog* inner_;
    List list_;
};

class JournaledTerrains final : public TerrainService {
public:
    JournaledTerrains(Journal* journal, TerrainCatalog* inner) : journal_(journal), inner_(inner) {}
    MENU_OVERRIDES(MENU_TERRAIN_SERVICE)

private:
    Journal* journal_;
    TerrainCatalog* inner_;
};

class JournaledMissions final : public MissionService {
public:
    JournaledMissions(Journal* journal, MissionStore* inner) : journal_(journal), inner_(inner) {}
    MENU_OVERRIDES(MENU_MISSION_SERVICE)

    int created = 0; // missions created in this session
    int loaded = 0;  // saved missions loaded in this session
    // Details blocks of ReadMissionHeader go to this MEM under the tag of the module that
    // allocated last (the loaded plug-in); none hands out no block.
    HostMemory* memory = nullptr;

private:
    Journal* journal_;
    MissionStore* inner_;
};

} // namespace host
