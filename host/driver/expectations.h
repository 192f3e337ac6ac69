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

} // namespace host
