// The view: what the loaded screen shows, as text for a person. The screen's title and library,
// its labels and buttons (the start control says whether it is enabled), the page on screen
// with its sub-menus in full (lists row by row, ">" on the selected row) and every other
// sub-menu in one line, so the screen a person looks at stays on top; then the mission control
// and the current mission. Breaches, failed expectations and what the shell could not use in the
// game folder stay in sight.
#pragma once

#include <string>

#include "host/shell/game_shell.h"

namespace host {

// What a piece of output is, for colour on a terminal.
enum class Ink { kPlain, kTitle, kStep, kProblem, kGood, kMuted, kSelected };

// `text` in its ink's ANSI colour when `color` is on; as it is otherwise.
std::string Paint(const std::string& text, Ink ink, bool color);

// The view of `shell`'s screen (or that none is loaded, and the screens there are).
std::string RenderView(GameShell& shell, int failedExpectations, bool color);

} // namespace host
