// Every service of the game shell, made and registered in one place: a new service is a member
// here and a row of the registration table in shell_services.cpp. Also the documents the
// services lend (the options and the pilot roster), the registry the plug-ins are handed, and the
// shell the host's own framework copy is bound to.
//
// The members are public: the game shell drives them, and drivers and tests read their state.
// MNU, the menu of the loaded screen, is registered by the game shell while a screen is loaded.
#pragma once

#include <filesystem>

#include "core/config_document.h"
#include "host/data/game_data.h"
#include "host/shell/display_service.h"
#include "host/shell/file_service.h"
#include "host/shell/game_data_services.h"
#include "host/shell/journal.h"
#include "host/shell/memory_service.h"
#include "host/shell/menu_manager_service.h"
#include "host/shell/options_service.h"
#include "host/shell/service_registry.h"
#include "host/shell/system_services.h"
#include "host/shell/text_service.h"

namespace host {

struct ShellServices {
    // Over the game folder `gameDir`.
    explicit ShellServices(const std::filesystem::path& gameDir);
    ShellServices(const ShellServices&) = delete;
    ShellServices& operator=(const ShellServices&) = delete;

    Journal journal; // every call, note and breach; first made, last gone
    HostMemory memory;
    HostFiles files;
    HostDisplay display;
    HostMenuManager manager;
    HostOptions options;
    HostText text;
    HostApp app;
    HostDebug debug;
    HostLibraries libraries;
    HostRandom random;
    GameData data;
    JournaledObjects objects;
    JournaledTerrains terrains;
    JournaledMissions missions;
    ConfigDocument optionsDocument; // lent by OPT
    ConfigDocument rosterDocument;  // lent by MMG
    ServiceRegistry registry;       // what the plug-ins acquire services from
    InternalShell internal;         // the same services for the host's own framework copy
};

} // namespace host
