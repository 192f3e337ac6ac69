// menuhost's version: the project's, as CMake's project() states it ("7.5.5"), for the program's
// version output. The plug-ins' banner text is composed from the same numbers.
#pragma once

#include "menu_version.h"

namespace host {

constexpr const char* kVersion = MENU_VERSION_TEXT;
constexpr int kVersionMajor = MENU_VERSION_MAJOR;
constexpr int kVersionMinor = MENU_VERSION_MINOR;
constexpr int kVersionPatch = MENU_VERSION_PATCH;

} // namespace host
