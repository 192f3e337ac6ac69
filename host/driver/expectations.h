// Expectations, as one table (expectations.cpp): checks a script makes of the screen, the results
// the last step posted and the files on disk ("expect WHAT ..."). Help, usage errors and
// suggestions for a mistyped check come from the table.
#pragma once

#include <string>
#include <vector>

#include "host/shell/game_shell.h"

namespace host {

struct ExpectOutcome {
    enum Kind {
        kMet,
        kFailed,   // `message` says what was found instead
        kBadInput, // `message` says what is wrong with the words (usage, an unknown check)
    } kind;
    std::string message;
};

// Checks one expectation, `words` as typed ("expect", WHAT, ...).
ExpectOutcome CheckExpectation(GameShell& shell, const std::vector<std::string>& words);

// The help of the expectations, made from their table.
std::string ExpectationsHelp();

// The usage of the check named (letter case ignored), as help shows it ("expect rows SUB LIST N"),
// and what it checks; false for a check there is none of.
bool FindExpectation(const std::string& name, std::string* usage, std::string* what);
// Every check's name, in the table's order.
std::vector<std::string> ExpectationNames();
// For `words` ("expect", WHAT, ...) whose check there is none of: what is wrong, with the check
// nearest a slip and the list of checks; empty when the check is known.
std::string UnknownExpectation(const std::vector<std::string>& words);

} // namespace host
