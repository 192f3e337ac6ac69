// A step checked before it runs, against the usage its table gives (steps.h, expectations.h): the
// step and the check are known, the words are as many as the usage takes, a number stands where
// it takes a number, its fixed words are there, and a screen it loads is one of the game
// folder's. So a script is checked whole before its first step runs, and a person at the prompt
// gets the same answer. What the screen holds (its buttons, lists and rows) is known only when
// the step runs.
//
// A usage is read as: the step's name (and the check's, for expect), then one slot a word, an
// optional slot in brackets, alternatives joined by "|"; a word in small letters is itself
// ("on", "created", "none"), a quoted name is any text, a name in capitals is a value, of which
// ID, CODE, FLAG, FLAGS, KIND, SUB, LIST, INDEX, ROW and VALUE are numbers, N a number of 0 or
// more, SCREEN a screen of the game folder, and any other any word.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/driver/steps.h"
#include "host/shell/game_shell.h"

namespace host {

// What is wrong with the words and what to do, in one line; empty when they fit. `inScript`:
// worded for a file, where the help step means nothing ("menuhost --help lists the steps").
std::string CheckStep(const StepWords& words, const GameShell& shell, bool inScript);

// One word of a usage: what may stand there.
struct UsageSlot {
    std::vector<std::string> alternatives; // as the usage writes them: "ROW", "\"TEXT\"", "none"
    bool optional = false;
    std::string shown; // the whole slot as the usage writes it: "[FLAGS]", "ROW|\"TEXT\""
};
// The slots of the step (and check, for expect) that `words` name, after the words that name
// it, whose count is `*named` (1, or 2 for expect). False when the step or check is unknown (or
// expect names none yet).
bool StepSlots(const StepWords& words, std::vector<UsageSlot>* slots, size_t* named);
// Whether a slot's alternative is a fixed word, which stands for itself ("on", "none").
bool IsFixedWord(const std::string& alternative);

} // namespace host
