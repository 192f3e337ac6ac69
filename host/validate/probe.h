// The probe a check of menuhost validate drives: it runs menuhost steps on a Session, tells the
// runner each step before it runs (so a crash or a hang is pinned to its step) and fails the
// check on a breach of the contract ledger, a shell error (unless expected) or a document of the
// game folder that no longer reads. A check's body stops at the first step that answers false.
// A replay's try keeps going instead: it tells every finding, as a script shows them all.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/driver/session.h"
#include "host/validate/sweep_order.h"

namespace host {

// What a check's body works with.
class Probe {
public:
    using Emit = std::function<void(const std::string& line)>;
    // `order`: the order the check sweeps its inputs in (sweep_order.h).
    Probe(std::filesystem::path gameDir, SessionOptions base, std::string screen, int strictness,
          Emit emit, SweepOrder order = SweepOrder());
    ~Probe();

    // The shell the steps drive, of the session they run on (a new one after Restart).
    GameShell& Shell() { return session_->Shell(); }
    const std::string& Screen() const { return screen_; }
    int Strictness() const { return strictness_; }
    SweepOrder& Order() { return order_; }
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
    // The check passes, but did less than all it could (a bound reached): said beside its pass.
    void Note(const std::string& what);
    // The check cannot run on this plug-in (what it needs is not there): its body returns after.
    void Skip(const std::string& why);
    // From now on a step still runs after a finding, and every finding is told (a replay's try,
    // which must see what a script would show). Step answers false only for a step the shell
    // could not run.
    void KeepGoing() { keepGoing_ = true; }
    // While file operations fail on purpose the shell's own "could not be written" errors are
    // what it should say, not the plug-in's fault; breaches and unsound documents still fail.
    void ExpectShellErrors(bool expected) { shellErrorsExpected_ = expected; }
    bool Failed() const { return failed_; }
    // Leaves the screen, finishes the session and checks the documents; at the end of a check.
    void End();

private:
    bool Open();
    // Fails the check on each breach and shell error (unless expected) not seen before; false
    // when the check has failed.
    bool FailOnNewFindings();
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
    bool keepGoing_ = false;
    SweepOrder order_;
    std::vector<std::string> soundBefore_; // documents that read before the check
};

} // namespace host
