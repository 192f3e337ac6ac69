// The writers of menuhost validate's outcomes: the text a person reads, written as the run goes,
// a JUnit XML report for CI and a JSON report for scripts (its schema: report.schema.json beside
// this file, described in host/README.md). The command chooses which to write. Reports written
// to files are made beside the file and renamed over it, never left half-written.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "host/validate/runner.h"

namespace host {

// What a report says about the whole run besides the outcomes.
struct RunInfo {
    std::string plugin;            // the plug-in name the library runs as
    std::filesystem::path library; // as loaded (absolute)
    std::string copyOf;            // the --data given (a replay copies it); empty: the bundled game
    int repeat = 1;                // rounds of the whole set
};

// The text report: a line saying what runs, a line a check ("passed     NAME (0.12 s)", or
// "FAILED     NAME: what broke" with its reduced replay and the command that runs it), and a
// summary counting each outcome, with how to replay a failure.
class TextReport {
public:
    // `onlyFailed`: only failed, crashed and timed out checks are listed.
    TextReport(std::ostream& out, bool onlyFailed) : out_(out), onlyFailed_(onlyFailed) {}

    // What runs: the library, the screen and plug-in it runs as, the game folder, the plan and
    // its seed (or the fixed order).
    void Start(const ValidatePlan& plan, const RunInfo& info);
    // The start of one round of several (--repeat), with its seed.
    void Round(const ValidatePlan& plan, const RunInfo& info);
    // One check, written out at once.
    void Outcome(const CheckOutcome& outcome, const RunInfo& info);
    // The counts, and for a failure the command that replays a script of its steps.
    void Finish(const std::vector<CheckOutcome>& outcomes, const RunInfo& info);

private:
    std::ostream& out_;
    bool onlyFailed_;
};

// The exit status of a run: 1 when a check failed, crashed or timed out, else 0.
int RunStatus(const std::vector<CheckOutcome>& outcomes);

// The command that runs `steps` as a menuhost script fed on standard input, with every shell call
// shown, in this system's shell.
std::string ReplayCommand(const std::vector<std::string>& steps, const RunInfo& info);

// 1 when a report can be written to `file`: its folder exists and takes a new file, and `file` is
// not a folder; 0 with a message that names `option` (--junit, --json). Checked before any check
// runs.
[[nodiscard]] int CanWriteReport(const std::filesystem::path& file, const std::string& option,
                                 std::string* error);

// Writes a JUnit XML report of `outcomes` to `file` (one test suite a round, one test case a
// check: a failure, an error for a crash or a hang, skipped with its reason). 1 when written; 0
// with a message.
[[nodiscard]] int WriteJunitReport(const std::filesystem::path& file, const RunInfo& info,
                                   const std::vector<CheckOutcome>& outcomes, std::string* error);

// Writes the JSON report of the run to `file`. 1 when written; 0 with a message.
[[nodiscard]] int WriteJsonReport(const std::filesystem::path& file, const ValidatePlan& plan,
                                  const RunInfo& info, const std::vector<CheckOutcome>& outcomes,
                                  std::string* error);

} // namespace host
