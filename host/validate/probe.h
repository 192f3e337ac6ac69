// The probe a check of menuhost validate drives: it runs menuhost steps on a Session, tells the
// runner each step before it runs (so a crash or a hang is pinned to its step) and fails the
// check on a breach of the contract ledger, a shell error (unless expected) or a document of the
// game folder that no longer reads. A check's body stops at the first step that answers false.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/driver/session.h"

namespace host {

// What a check's body works with.
class Probe {
public:
    using Emit = std::function<void(const std::string& line)>;
    Probe(std::filesystem::path gameDir, SessionOptions base, std::string screen, int strictness,
          Emit emit);
    ~Probe();

    // The shell the steps drive, of the session they run on (a new one after Restart).
    GameShell& Shell() { return session_->Shell(); }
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
    std::vector<std::string> soundBefore_; // documents that read before the check
};

} // namespace host
