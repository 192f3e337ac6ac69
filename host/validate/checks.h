// The checks of menuhost validate, one table (checks.cpp): each drives the screen through
// menuhost steps on a Probe, so that what it did is a script a person can replay.
#pragma once

#include <vector>

namespace host {

class Probe;

// One check: its name (what --test-filter matches), the lowest strictness that runs it, a
// line for --list, and its body.
struct ValidateCheck {
    const char* name;
    int strictness;
    const char* what;
    void (*run)(Probe& probe);
};
const std::vector<ValidateCheck>& ValidateChecks();

} // namespace host
