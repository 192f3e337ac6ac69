// A menuhost session: a game shell over one game folder (host/shell/game_shell.h), driven by
// steps from a script or a person at a prompt. After each step it shows the journal (as much as
// its level asks) and the view; it checks expectations, keeps the counts of what went wrong and,
// when asked, reports a crash. The game folder's settings: settings.h. Steps and expectations:
// steps.h and expectations.h, one table each (help prints them).
//
// Return convention: steps and whole runs answer an exit status: kExitOk (0) clean, kExitBreach
// (1) a contract breach, shell error or failed expectation, kExitBadInput (2) bad input (usage,
// game folder, script). A crash ends the process of the fault itself (see ReportCrashes). Open
// answers 1 when the folder is open and 0 with a message.
//
// One Session at a time per process (the host's framework binding is process-wide).
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "host/driver/crash_report.h"
#include "host/driver/picture_files.h"
#include "host/driver/steps.h"
#include "host/driver/view.h"
#include "host/shell/game_shell.h"
#include "host/shell/shell_settings.h"

namespace host {

constexpr int kExitOk = 0;
constexpr int kExitBreach = 1;
constexpr int kExitBadInput = 2;

// How much of the contract journal is printed after each step. Breaches, shell errors and
// failed expectations are printed at every level, and the journal itself (expectations, the
// contract check, the "journal" step) is always complete.
enum class JournalLevel {
    kNone,    // nothing but those
    kSummary, // one line a step counting the calls per service, and the shell's own notes
    kFull,    // every call
};

// The shell's options (the game folder, the plug-ins), and how the session shows what happens.
struct SessionOptions : ShellOptions {
    std::ostream* out = nullptr; // view and journal; none: silent
    bool viewEachStep = true;
    JournalLevel journal = JournalLevel::kFull;
    bool color = false; // ANSI colours in the view and the journal
    // An HTML page of the screen kept current after every step (--picture); none when empty.
    std::filesystem::path picturePage;
};

class Session final : public StepOutput {
public:
    explicit Session(SessionOptions options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Reads menuhost.ini and opens the shell over the game folder (the catalogues, the options,
    // the roster, every screen's library and menu), then writes the picture page when there is
    // one. A session that did not open prints no contract check at Finish (nothing ran) and
    // ends with kExitBadInput.
    [[nodiscard]] int Open(std::string* error);

    // One step; returns kExitOk, kExitBreach (a failed expectation) or kExitBadInput. `where`
    // names the step in messages ("main.tour:12").
    int RunStep(const std::string& line, const std::string& where);
    // Runs every line; stops at bad input. Interactive: a person types after a "> " prompt
    // (typed steps are not echoed, a mistake never stops the session, the end of input ends
    // the prompt's line).
    int RunStream(std::istream& in, const std::string& name, bool interactive);
    // The same with lines from `next` (false at the end of input), which prompts by itself.
    int RunLines(const std::function<bool(std::string*)>& next, const std::string& name,
                 bool interactive);
    // A person (at the prompt, or on the live page) saw why a step was refused and goes on:
    // that refusal does not make the session's exit status.
    void Forgive() { badInput_ = false; }
    // Leaves the screen, checks the contract one last time and prints the summary; the exit
    // status of the whole session.
    int Finish();
    // Writes out what the session has said so far (its output is buffered between steps); a
    // crash report calls it first.
    void FlushOutput();
    // From now on a fault of the process (a plug-in's, or menuhost's own) is reported before the
    // process dies of it: the crashing step's journal is written out in full with everything
    // buffered, then one line on standard error names the fault, the step and the loaded
    // plug-in. The exit stays the fault's (signal or exception code). Until the session ends;
    // one session at a time.
    void ReportCrashes();

    // The shell the steps drive, with its state.
    GameShell& Shell() { return shell_; }
    int FailedExpectations() const { return failedExpectations_; }
    // Prints to the session's output; Paint() colours a text when colour is on.
    void Say(const std::string& text) override;
    std::string Paint(const std::string& text, Ink ink) const;
    // The view of the screen, as this session shows it.
    std::string RenderView() override;

private:
    int Bad(const std::string& where, const std::string& message);
    int Expect(const std::vector<std::string>& words, const std::string& where);
    int Fail(const std::string& where, const std::string& what);
    void ShowJournal();
    void KeepPicturePage();

    SessionOptions options_;
    GameShell shell_;
    int failedExpectations_ = 0;
    bool badInput_ = false;
    bool finished_ = false;
    bool interactive_ = false;
    std::unique_ptr<CrashReport> crashReport_;     // none: crashes are not reported
    std::unique_ptr<PicturePageFile> picturePage_; // none without --picture
};

} // namespace host
