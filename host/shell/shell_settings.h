// What a game shell is told before it opens: menuhost's own options (where the game folder and
// the plug-in libraries are) and the game folder's settings, as a driver read them from the
// folder's menuhost.ini.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/text.h"

namespace host {

struct ShellOptions {
    std::filesystem::path gameDir; // the folder worked on (a scratch copy or --data)
    std::vector<std::filesystem::path> pluginDirs; // searched for "<name>.so" / "<name>.dll"
    std::map<std::string, std::filesystem::path> pluginFiles; // name -> library, first choice
    int codePage = -1; // the process's code page; -1: the settings', else as it is
};

// One screen: its plug-in, its menu document, and what the results it posts do.
struct ScreenConfig {
    std::string name;
    std::string plugin; // a library name (portico) or a path
    std::string menu;   // a menu document, relative to the game folder
    int pluginLine = 0; // lines of menuhost.ini, for messages
    int menuLine = 0;
    std::filesystem::path library; // Plugin= resolved when the shell opens
    // (kind, value) -> another screen's name, "exit", "fly" or "stay"
    std::map<std::pair<int32_t, int32_t>, std::string> results;
};

struct ShellSettings {
    int32_t width = 640; // the display
    int32_t height = 480;
    int codePage = -1; // the code page the game runs in; -1: not given
    std::string optionsFile = "options.ini";
    std::string rosterFile = "pilots\\roster.ini";
    std::string pilotFolder = "pilots";
    std::string missionFolder = "missions";
    std::string textFolder = "text";
    std::string startScreen; // the screen a load without a name opens
    std::vector<ScreenConfig> screens;

    // The screen of that name (letter case ignored), or none.
    const ScreenConfig* FindScreen(const std::string& name) const {
        for (const ScreenConfig& s : screens) {
            if (FoldedCase(s.name) == FoldedCase(name)) {
                return &s;
            }
        }
        return nullptr;
    }
};

} // namespace host
