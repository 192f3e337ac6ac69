// What Tab offers at the prompt: the words that may stand where the person is typing, from the
// tables of steps and checks and from the screen on show. The first word is a step; after it,
// what the step's usage takes there (step_check.h): a check's name after expect, a screen's name,
// a button's id, a sub-menu's id, a list's or text control's id in that sub-menu, a page, a row
// (its text in quotes, or its index when a digit has been typed), the fixed words ("on",
// "none"). Values the shell cannot know (key codes, file names, texts) get none.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/shell/game_shell.h"

namespace host {

struct Completion {
    size_t start = 0;               // where the word being completed begins in the line
    std::vector<std::string> words; // each whole, to stand in place of it; quoted when a text
    std::vector<std::string> notes; // beside each word in a list of choices: "Back" for 1
};

// The words that may complete the last word of `before` (the line up to the cursor), those that
// begin as it does (letter case ignored), in the order the step or the screen gives them.
Completion CompleteStep(const GameShell& shell, const std::string& before);

} // namespace host
