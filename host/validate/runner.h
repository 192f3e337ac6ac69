// The runner of menuhost validate: runs the chosen checks of a plan one after another, each on a
// scratch copy of its own of the game folder and, unless it runs in this process, in a child
// process with a time budget a call, so that a plug-in that crashes or hangs is reported and the
// run goes on. It prints nothing: it returns what each check came to, and the command chooses
// the writers (report.h).
//
// Results: each check's outcome, in the plan's order; a run that could not go on says why.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/driver/session.h"
#include "host/validate/checks.h"
#include "host/validate/child_protocol.h"

namespace host {

// What to run and how.
struct ValidatePlan {
    std::vector<const ValidateCheck*> checks; // in the order they run
    std::filesystem::path game;               // the game folder each check gets a copy of
    std::filesystem::path scratch;            // where the copies are made (absolute)
    SessionOptions base;    // plug-in folders, and the library under its plug-in name
    std::string screen;     // the screen the library runs as
    int strictness = 5;     // 1 (quick) .. 10 (exhaustive)
    double budget = 30;     // seconds a call into the plug-in may take, in a child
    bool inProcess = false; // no child: no crash protection and no time budget
    // How the program runs again as the child of one check where a child cannot be forked
    // (Windows): its arguments after the program's own path; the runner adds
    // "--run-check NAME --game DIR".
    std::vector<std::string> childArguments;
};

// What one check came to.
struct CheckOutcome {
    const ValidateCheck* check = nullptr;
    std::vector<std::string> failures; // what broke, each ending with its contract rule's id
    std::vector<std::string> replay;   // the menuhost steps that reproduce the first failure
    bool passed = false;               // ran to its end with no failure
    double seconds = 0;
};

// The outcomes of a run, in the plan's order. `error` (with the outcomes so far) when the run
// could not go on: a scratch copy could not be made.
struct ValidateRun {
    std::vector<CheckOutcome> outcomes;
    std::string error;
};

// Runs the plan. `heard`, when given, is told each outcome as soon as its check has ended (a
// writer that reports as the run goes).
[[nodiscard]] ValidateRun
RunChecks(const ValidatePlan& plan,
          const std::function<void(const CheckOutcome&)>& heard = nullptr);

// The body of one check in this process on the game folder `game` (already a copy), its
// protocol lines (child_protocol.h) to `write`: what a child runs.
void RunCheckBody(const ValidateCheck& check, const std::filesystem::path& game,
                  const ValidatePlan& plan, const std::function<void(const std::string&)>& write);

} // namespace host
