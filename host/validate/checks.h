// The checks of menuhost validate, one table (checks.cpp): each drives the screen through
// menuhost steps on a Probe, so that what it did is a script a person can replay.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace host {

class Probe;

// One check: its name (what --test-filter matches), the lowest strictness that runs it, a
// line for --list, its body, and whether it needs the library's two exports (a check that does
// is skipped, not run, when the library lacks one). A body may skip itself (Probe::Skip) when
// what it needs is not on the screen, and note a bound it reached (Probe::Note).
struct ValidateCheck {
    const char* name;
    int strictness;
    const char* what;
    void (*run)(Probe& probe);
    bool needsExports;
};
const std::vector<ValidateCheck>& ValidateChecks();

// The exports the game calls in a menu plug-in, by name.
const std::vector<std::string>& MenuExports();
// Loads the library at `path` and reads which of MenuExports() it lacks: 1 when it loaded (the
// ones it lacks in *lacking, in MenuExports()' order); 0 with the loader's words in *error.
[[nodiscard]] int ReadLibraryExports(const std::filesystem::path& path,
                                     std::vector<std::string>* lacking, std::string* error);
// "InitMenuCode", "InitMenuCode and ExitMenuCode": names for a message.
std::string JoinNames(const std::vector<std::string>& names);

} // namespace host
