// menuhost.ini, the game folder's settings for menuhost (every section optional except at least
// one screen; names of sections and keys ignore letter case):
//   [Display]          Width=640  Height=480
//   [System]           CodePage=0|932|936|949|950   the code page the game runs in (0: the
//                      single-byte default), set before any plug-in loads; --codepage wins
//   [Folders]          Options=options.ini  Roster=pilots\roster.ini  Pilots=pilots
//                      Missions=missions  Text=text
//   [Start]            Screen=<the screen "load" opens without a name; default the first>
//   [Screen <Name>]    Plugin=<library name (portico) or path>  Menu=<menu document>
//                      On <kind>,<value>=<what a posted result does>: the name of another
//                      screen (leave this one, load that one), "exit" (leave the screen),
//                      "fly" (the shell would fly the current mission: leave the screen),
//                      "stay" (nothing). A result without an entry stays.
#pragma once

#include <filesystem>
#include <string>

#include "host/shell/shell_settings.h"

namespace host {

// Reads `gameDir`'s menuhost.ini into `settings`. 1 when read; 0 with a message naming the file,
// the line and what to do (a game folder that is missing, or no folder, is named as such).
[[nodiscard]] int ReadGameSettings(const std::filesystem::path& gameDir, ShellSettings* settings,
                                   std::string* error);

} // namespace host
