// A menuhost session: a game shell over one game folder (host/shell/game_shell.h), driven by
// steps from a script or a person at a prompt. After each step it shows the journal (as much as
// its level asks) and what the step changed on the screen (the `show` step shows all of it); it
// checks expectations, keeps the counts of what went wrong and, when asked, reports a crash. The
// game folder's settings: settings.h. Steps and expectations: steps.h and expectations.h, one
// table each (help prints them). A script is read and checked whole (step_check.h) before its
// first step runs.
//
// Return convention: steps and whole runs answer an exit status: kExitOk (0) clean, kExitBreach
// (1) a contract breach, shell error or failed expectation, kExitBadInput (2) bad input (usage,
// game folder, script). A crash ends the process of the fault itself (see ReportCrashes); an
// interrupt (Ctrl-C) ends the steps early, and Interrupted() says so. Open answers 1 when the
// folder is open and 0 with a message.
//
// One Session at a time per process (the host's framework binding is process-wide).
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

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
    // A script's mistakes, "FILE:LINE: what is wrong; what to do"; none: in `out` with the rest.
    // A person at the prompt reads them in `out`.
    std::ostream* errors = nullptr;
    bool viewEachStep = true; // what each step changed on the screen; `show` shows all of it
    JournalLevel journal = JournalLevel::kFull;
    bool color = false; // ANSI colours in the view and the journal
    size_t width = 0;   // the view's lines are cut to this many columns (0: never)
    // The interrupts (Ctrl-C) that came since it was last asked; none: never interrupted.
    std::function<int()> interrupts;
    // An HTML page of the screen kept current after every step (--picture); none when empty.
    std::filesystem::path picturePage;
};

// How a person's line was read: a line, the end of input, or an interrupt (Ctrl-C) that cancelled
// the line being typed.
enum class LineRead { kLine, kEnd, kInterrupted };
using LineSource = std::function<LineRead(std::string* line)>;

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
    // `person`: typed by someone who can ask for help (the live page), whatever runs the rest.
    int RunStep(const std::string& line, const std::string& where, bool person = false);
    // Runs every line. A script (not interactive) is read whole and checked first: with a mistake
    // nothing runs, each mistake is told and the answer is kExitBadInput; then its steps run in
    // order, up to the first bad input. Interactive: a person types after a "> " prompt (typed
    // steps are not echoed, a mistake never stops the session, the end of input ends the
    // prompt's line). Either way an interrupt while a step runs ends the steps after it.
    int RunStream(std::istream& in, const std::string& name, bool interactive);
    // The same with lines from `next`, which prompts by itself. At the prompt an interrupt
    // cancels the line being typed; a second one in a row ends the steps.
    int RunLines(const LineSource& next, const std::string& name, bool interactive);
    // The steps were ended by an interrupt (Ctrl-C); what Finish says is still the whole
    // contract check.
    bool Interrupted() const { return interrupted_; }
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
    // Every line of a script checked before any runs; false (each mistake told) when one is bad.
    bool CheckScript(const std::vector<std::string>& lines, const std::string& name);
    // An interrupt came while the last step ran: said, and the steps end.
    bool InterruptedDuringStep();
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
    bool interrupted_ = false;
    bool refused_ = false; // a script refused whole: nothing ran, and nothing is checked
    std::unique_ptr<CrashReport> crashReport_;     // none: crashes are not reported
    std::unique_ptr<PicturePageFile> picturePage_; // none without --picture
};

} // namespace host
