// menuhost validate: a conformance validator for a menu plug-in library. It loads the library
// as one screen of a game folder, runs a battery of checks chosen by strictness (1 quick .. 10
// exhaustive) and says of each whether it passed, what broke and the menuhost steps that replay
// it (host/validate: the checks, the probe they drive, the runner and the report writers).
//
// The program's commands (this one and main's) answer exit statuses: 0 clean, 1 a breach or a
// failed check or expectation, 2 a usage or set-up error (said in one line).
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace host {

// What the program knows before the arguments: where the bundled sample game and the other
// plug-ins are.
struct ValidateSetup {
    std::filesystem::path sampleGame;
    std::vector<std::filesystem::path> pluginDirs;
};

// `menuhost validate ARGS...` (`args` without the program and the word "validate"). Prints to
// `out` (the report) and `err` (usage and set-up errors). 0 every check passed, 1 any failed, 2
// usage or set-up error.
int RunValidate(const std::vector<std::string>& args, const ValidateSetup& setup, std::ostream& out,
                std::ostream& err);

} // namespace host
