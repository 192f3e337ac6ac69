// The writers of menuhost validate's outcomes: the text a person reads, written as the run goes,
// and a JUnit XML report for CI. The command chooses which to write.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "host/validate/runner.h"

namespace host {

// The text report: a line saying what runs, a line a check ("passed  NAME (0.12 s)", or
// "FAILED  NAME: what broke" with its replay), and a summary with how to replay a failure.
class TextReport {
public:
    // `onlyFailed`: passed checks are not listed.
    TextReport(std::ostream& out, bool onlyFailed) : out_(out), onlyFailed_(onlyFailed) {}

    // What runs: the library, the screen and plug-in it runs as, the game folder and the plan.
    void Start(const ValidatePlan& plan, const std::string& plugin,
               const std::filesystem::path& library);
    // One check, written out at once.
    void Outcome(const CheckOutcome& outcome);
    // The counts, and for a failure the command that replays it (`copyOf`: the --data given,
    // which the replay copies; empty for the bundled game).
    void Finish(const std::vector<CheckOutcome>& outcomes, const std::string& plugin,
                const std::filesystem::path& library, const std::string& copyOf);

private:
    std::ostream& out_;
    bool onlyFailed_;
};

// Writes a JUnit XML report of `outcomes` (one test case a check) to `file`: written beside it
// and renamed over it, never half a report. 1 when written; 0 with a message.
[[nodiscard]] int WriteJunitReport(const std::filesystem::path& file,
                                   const std::filesystem::path& library,
                                   const std::vector<CheckOutcome>& outcomes, std::string* error);

} // namespace host
