// The runner of menuhost validate: runs the chosen checks of a plan one after another, each on a
// scratch copy of its own of the game folder and, unless it runs in this process, in a child
// process with a time budget a call, so that a plug-in that crashes or hangs is reported and the
// run goes on. A failure is then reduced to its shortest replay (reduce.h), each try a child of
// its own on a fresh copy. It prints nothing: it returns what each check came to, and the command
// chooses the writers (report.h).
//
// Results: each check's outcome, in the plan's order; a run that could not go on says why.
// InspectLibrary answers what the library is before any check runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/driver/session.h"
#include "host/validate/checks.h"
#include "host/validate/child_protocol.h"
#include "host/validate/reduce.h"

namespace host {

// What the library is, as the loader sees it.
struct LibraryFacts {
    std::string unloadable;           // the loader's words when it does not load at all
    std::string broken;               // loading it crashed or hung: what happened
    std::vector<std::string> lacking; // the exports it lacks
    // Why a check that needs the exports cannot run; empty when it can.
    std::string WhyNotRunnable() const;
};

// What to run and how.
struct ValidatePlan {
    std::vector<const ValidateCheck*> checks; // in the order they run
    std::filesystem::path game;               // the game folder each check gets a copy of
    std::filesystem::path scratch;            // where the copies are made (absolute)
    SessionOptions base;          // plug-in folders, and the library under its plug-in name
    std::string screen;           // the screen the library runs as
    int strictness = 5;           // 1 (quick) .. 10 (exhaustive)
    double budget = 30;           // seconds a call into the plug-in may take, in a child
    bool inProcess = false;       // no child: no crash protection and no time budget
    std::optional<uint32_t> seed; // the sweeps' order (sweep_order.h); none: the fixed order
    int round = 1;                // which run of the set this is (--repeat)
    double reduceSeconds = 30;    // the time the reduction of one failure may take; 0: none
    LibraryFacts library;         // what InspectLibrary found
    // How the program runs again as the child of one check where a child cannot be forked
    // (Windows): its arguments after the program's own path; the runner adds what the child is
    // to do ("--run-check NAME --game DIR", "--run-steps FILE --game DIR", "--seed N").
    std::vector<std::string> childArguments;
};

// What came of a check.
enum class Verdict {
    kPassed,
    kPassedWithNotes, // passed, and the notes say what it left untried (a bound reached)
    kSkipped,         // it could not run on this plug-in: the reason says why
    kFailed,
    kCrashed,  // the child died (a signal, an exception, or an exit before its end)
    kTimedOut, // a call did not return within the budget
};
// "passed", "passed with notes", "skipped", "failed", "crashed", "timed out".
const char* VerdictName(Verdict verdict);

// What one check came to.
struct CheckOutcome {
    const ValidateCheck* check = nullptr;
    Verdict verdict = Verdict::kPassed;
    std::string reason;                // skipped: why; failed, crashed, timed out: what broke
    std::string rule;                  // the contract rule id the first failure names, if any
    std::vector<std::string> failures; // what broke, a breach ending with its rule's id
    std::vector<std::string> notes;    // what a pass left untried
    std::vector<std::string> replay;   // every step from the fresh load to the first failure
    ReducedReplay reduced;             // the shortest of them that still fails the same way
    std::optional<uint32_t> seed;
    int round = 1;
    double seconds = 0;
    // failed, crashed or timed out
    bool Failed() const {
        return verdict == Verdict::kFailed || verdict == Verdict::kCrashed ||
               verdict == Verdict::kTimedOut;
    }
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

// Loads the library (in a child unless `plan.inProcess`, so that a crash in its start-up code is
// a finding, not the end) and reads what it exports; plan.childArguments and plan.budget say how
// the child runs. Needs only the plan's library (plan.base) and child settings.
[[nodiscard]] LibraryFacts InspectLibrary(const ValidatePlan& plan,
                                          const std::filesystem::path& library);

// What children run, each in this process, telling its protocol lines (child_protocol.h) to
// `write`: the body of one check on the game folder `game` (already a copy); the steps of one
// replay's try on `game`; the inspection of a library.
void RunCheckBody(const ValidateCheck& check, const std::filesystem::path& game,
                  const ValidatePlan& plan, const std::function<void(const std::string&)>& write);
void RunStepsBody(const std::vector<std::string>& steps, const std::filesystem::path& game,
                  const ValidatePlan& plan, const std::function<void(const std::string&)>& write);
void InspectLibraryBody(const std::filesystem::path& library,
                        const std::function<void(const std::string&)>& write);

// The steps file of a replay's try, one step a line: written by the runner, read by the child.
// 1 done; 0 with a message.
[[nodiscard]] int WriteStepsFile(const std::filesystem::path& file,
                                 const std::vector<std::string>& steps, std::string* error);
[[nodiscard]] int ReadStepsFile(const std::filesystem::path& file, std::vector<std::string>* steps,
                                std::string* error);

// The rule id a finding ends with ("... [memory-free-at-release-tag]"); empty when none.
std::string RuleOf(const std::string& finding);

} // namespace host
