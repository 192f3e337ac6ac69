// The view: what the loaded screen shows, as text for a person. The screen's title and library,
// its labels and buttons (the start control says whether it is enabled), the page on screen
// with its sub-menus in full (lists row by row, ">" on the selected row) and every other
// sub-menu in one line, so the screen a person looks at stays on top; then the mission control
// and the current mission. Breaches, failed expectations and what the shell could not use in the
// game folder stay in sight. After a step the session shows only what changed (RenderChanges),
// cut to the terminal's width (FitLines).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/shell/game_shell.h"

namespace host {

// What a piece of output is, for colour on a terminal.
enum class Ink { kPlain, kTitle, kStep, kProblem, kGood, kMuted, kSelected };

// `text` in its ink's ANSI colour when `color` is on; as it is otherwise.
std::string Paint(const std::string& text, Ink ink, bool color);

// The view of `shell`'s screen (or that none is loaded, and the screens there are). With a
// `width`, the buttons take as many lines as they need, each button whole on one.
std::string RenderView(GameShell& shell, int failedExpectations, bool color, size_t width = 0);

// What a step can change on the screen, kept before it runs so that what it changed can be told:
// the screen and its page, each button's, sub-menu's and control's state, the labels, the
// mission control and the mission. A list's rows are counted and hashed, never copied.
struct ScreenState {
    struct Control {
        int32_t subMenu = -1; // -1: a button; a sub-menu itself has its own id here and kind 6
        int32_t kind = 0;
        int32_t id = 0;
        int32_t enabled = 0;
        int32_t visible = 0;
        int32_t selected = -1;
        std::string selectedText; // the selected row's
        size_t rows = 0;
        size_t rowsHash = 0;
        std::string text; // a text control's
    };
    std::string screen; // empty: none loaded
    int32_t page = 0;
    std::vector<Control> controls;                       // in the menu's order
    std::vector<std::pair<std::string, int32_t>> labels; // text, visible
    std::string missionControl;
    std::string mission;
};
ScreenState CaptureScreen(GameShell& shell);

// What changed on `shell`'s screen since `before`, a line each and at most a dozen (then how many
// more there are): another screen or page, the buttons, sub-menus and controls whose state,
// selection, rows or text changed, the labels, the mission control and the mission, and the
// results the last input posted and the missions it created. One line says when nothing changed.
// With a `width`, the buttons of a new screen take as many lines as they need.
std::string RenderChanges(const ScreenState& before, GameShell& shell, bool color,
                          size_t width = 0);

// Each line of `text` cut to `width` columns, ending in "..." where it was cut; colour codes take
// no room and a cut one is closed, and a double-byte character is never cut in two. A width of 0
// leaves the text as it is.
std::string FitLines(const std::string& text, size_t width);

} // namespace host
