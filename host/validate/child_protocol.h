// What the body of a check tells the runner, one line each, after a mark (a plug-in's own output
// on the same stream is told apart by it):
//   step<TAB>LINE<TAB>ABOUT   a step is about to run     begin   a new replay starts
//   fail<TAB>TEXT             the check failed so        done    the check ran to its end
//   refused<TAB>TEXT          the shell could not run a step as written (a failure too)
//   note<TAB>TEXT             the check passes, but less than all was tried (a bound reached)
//   skip<TAB>REASON           the check cannot run on this plug-in, and why
//   unloadable<TAB>TEXT       the library does not load (the loader's words)
//   lacks<TAB>NAME            the library does not export NAME
// The body runs in a child process (or in this one): the runner hears the lines as they come, so
// a crash or a hang is pinned to the step that was about to run.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// A text on one line (tabs and line ends made spaces, at most 4000 bytes): the protocol and the
// report are line-based.
std::string OneLine(const std::string& text);

// The line that tells the runner `message` ("begin", "step\t...", "fail\t...", "done"), with
// its mark and line end.
std::string ProtocolLine(const std::string& message);

// What the runner has heard of one check.
struct HeardOfCheck {
    std::vector<std::string> failures;
    std::vector<std::string> replay; // the steps since the last "begin", up to the first failure
    std::string about;               // what the step running last was doing, in words
    std::vector<std::string> notes;
    std::string skipped;              // why the check did not run; empty when it ran
    bool refused = false;             // a step could not run as written
    std::string unloadable;           // the loader's words when the library does not load
    std::vector<std::string> lacking; // exports the library lacks
    bool done = false;                // the body ran to its end
};

// Takes one line the body wrote (without its line end); lines without the mark are the
// plug-in's own output and are passed over.
void Hear(HeardOfCheck* heard, std::string_view line);

} // namespace host
