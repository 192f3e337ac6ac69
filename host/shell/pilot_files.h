// The pilot files the game shell keeps: the current pilot's file, written as the game writes it
// once the pilot exists, and a warning where the pilot or mission folder leaves the plug-ins no
// room for the names of their files.
#pragma once

#include "host/shell/shell_services.h"
#include "host/shell/shell_settings.h"

namespace host {

// Writes the current pilot's file (a PilotRecord with the names of the options' [Pilot]
// section) when the roster names a current pilot whose file does not exist. 1 when a file was
// written; 0 when there was none to write, or it could not be written (then an error in the
// journal; nothing half-written is left).
int WriteCurrentPilotFile(const ShellSettings& settings, ShellServices& services);

// The plug-ins join a folder, a backslash and a file name in 260 bytes: a warning in the journal
// for the pilot folder when the longest pilot file name the roster counts does not fit, and for
// the mission folder when its longest saved mission's name does not.
void WarnWhenFoldersLeaveNoRoom(ShellServices& services);

} // namespace host
