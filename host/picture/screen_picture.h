// The picture of the screen: what the player would see of the game shell's state, as one SVG
// document at the display's size. It draws the menu's title, the buttons (a disabled one dimmed,
// a hidden one not at all, the start control marked), the sub-menus of the page on screen with
// their lists (the rows in the box, the selected one highlighted and scrolled into view, a sign
// where rows lie beyond the box) and text controls, and the visible labels where their
// descriptions put them (display_service.h says how a description is read). With no screen
// loaded it shows the screens there are to load.
//
// Places come from the shell's menu (host_menu.h: the menu document's X, Y, Width and Height,
// or the automatic layout). Every text is read through picture_text.h (code page to UTF-8,
// escaped) and clipped to its control, so no text of a plug-in or of the game folder becomes
// markup, and a text costs what is drawn of it: a list draws only the rows in its box.
//
// What a click on it would do is written on it: each element the player can click carries the
// step the prompt would take (data-step="press 5", "select 6 2 17", "load Main"), which the live
// view sends back; a picture kept in a file carries them too and nothing reads them there.
#pragma once

#include <string>

#include "host/shell/game_shell.h"

namespace host {

// The picture of what `shell` shows now.
std::string DrawScreen(const GameShell& shell);
// The same from the pieces of the shell's state it is made of: the loaded screen's name and
// menu (none: no screen is loaded), the display with its labels, and the screens to load.
std::string DrawScreen(const std::string& screen, const HostMenu* menu, const HostDisplay& display,
                       const ShellSettings& settings);

} // namespace host
