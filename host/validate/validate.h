// menuhost validate: a conformance validator for a menu plug-in library. It loads the library
// as one screen of a game folder, runs a battery of checks chosen by strictness (1 quick .. 10
// exhaustive) and says of each whether it passed, what broke and the menuhost steps that replay
// it. Every check runs in a child process with a time budget a call, so a plug-in that crashes
// or hangs is reported and the run goes on.
//
// Checks are written against a Probe: it runs menuhost steps on a Session, tells the parent
// each step before it runs (so a crash or a hang is pinned to its step) and reports every breach
// of the contract ledger, shell error and unsound document as a failure.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/driver/session.h"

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

// What a check's body works with.
class Probe {
public:
    using Emit = std::function<void(const std::string& line)>;
    Probe(std::filesystem::path gameDir, SessionOptions base, std::string screen, int strictness,
          Emit emit);
    ~Probe();

    // The session the steps run on (a new one after Restart).
    Session& S() { return *session_; }
    const std::string& Screen() const { return screen_; }
    int Strictness() const { return strictness_; }
    const std::filesystem::path& GameDir() const { return gameDir_; }
    const std::string& Plugin() const { return base_.pluginFiles.begin()->first; }
    const std::filesystem::path& Library() const { return base_.pluginFiles.begin()->second; }

    // Runs one menuhost step, told to the parent first (`about` says it in words for a crash
    // report; empty: the step itself). false when the check must stop: the step could not run,
    // or it broke the contract (both reported as the check's failure).
    bool Step(const std::string& line, const std::string& about = std::string());
    // Loads the screen validated when another (or none) is loaded; false as Step.
    bool Reload();
    // A new replay starts here: the steps that reproduce a failure are those since.
    void Begin();
    // Finishes the session and opens a new one on the same folder.
    bool Restart();
    void Fail(const std::string& what);
    // While file operations fail on purpose the shell's own "could not be written" errors are
    // what it should say, not the plug-in's fault; breaches and unsound documents still fail.
    void ExpectShellErrors(bool expected) { shellErrorsExpected_ = expected; }
    bool Failed() const { return failed_; }
    // Leaves the screen, finishes the session and checks the documents; at the end of a check.
    void End();

private:
    bool Open();
    bool Judge();
    std::string TakeOutput();

    std::filesystem::path gameDir_;
    SessionOptions base_;
    std::string screen_;
    int strictness_;
    Emit emit_;
    std::unique_ptr<std::ostringstream> out_;
    std::unique_ptr<Session> session_;
    size_t breachesSeen_ = 0;
    size_t errorsSeen_ = 0;
    bool failed_ = false;
    bool shellErrorsExpected_ = false;
    std::vector<std::string> soundBefore_; // documents that read before the check
};

} // namespace host
