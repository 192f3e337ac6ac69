#include "host/driver/session.h"

#include <algorithm>
#include <map>
#include <ostream>

#include "host/driver/expectations.h"
#include "host/driver/settings.h"
#include "host/driver/step_check.h"
#include "host/ledger/bounded_text.h"
#include "host/shell/typed_text.h"

namespace host {

Session::Session(SessionOptions options)
    : options_(std::move(options)), shell_(static_cast<const ShellOptions&>(options_)) {}

Session::~Session() {
    Finish();
}

int Session::Open(std::string* error) {
    ShellSettings settings;
    if (ReadGameSettings(options_.gameDir, &settings, error) == 0) {
        return 0;
    }
    if (shell_.Open(std::move(settings), error) == 0) {
        return 0;
    }
    if (!options_.picturePage.empty()) {
        picturePage_ = std::make_unique<PicturePageFile>(options_.picturePage);
        if (picturePage_->Update(shell_, error) == 0) {
            return 0;
        }
        Say("picture: " + options_.picturePage.string() + " (kept current after every step)\n");
    }
    return 1;
}

void Session::ReportCrashes() {
    if (crashReport_ == nullptr) {
        crashReport_ = std::make_unique<CrashReport>(options_.gameDir, [this] {
            // The step's journal in full whatever the level asked: it is what shows the call
            // that went wrong.
            options_.journal = JournalLevel::kFull;
            ShowJournal();
            FlushOutput();
        });
        shell_.WatchScreens(
            [this](const ScreenConfig* loading) { crashReport_->NoteScreen(shell_, loading); });
    }
    crashReport_->NoteScreen(shell_);
}

int Session::RunStep(const std::string& line, const std::string& where, bool person) {
    const StepWords a = SplitStep(line);
    if (a.empty()) {
        return kExitOk;
    }
    if (crashReport_ != nullptr) {
        crashReport_->NoteStep(where, line);
    }
    auto bad = [&](const std::string& message) {
        ShowJournal();
        return Bad(where, message);
    };
    const std::string wrong = CheckStep(a, shell_, !interactive_ && !person);
    if (!wrong.empty()) {
        return bad(wrong);
    }
    const StepRow* row = FindStep(a[0]);
    if (row->run == nullptr) {
        const int r = Expect(a, where);
        ShowJournal();
        return r;
    }
    if (!row->drives) {
        std::string problem;
        return row->run(shell_, *this, a, &problem)
                   ? kExitOk
                   : bad(problem.empty()
                             ? "usage: " + std::string(row->usage) + "  (" + row->what + ")"
                             : problem);
    }
    if (!interactive_) {
        Say(Paint("-- " + line, Ink::kStep) + "\n");
    }
    if (row->needsScreen && shell_.Screen() == nullptr) {
        return bad(std::string(row->name) +
                   " needs a screen and none is loaded; start with: load [SCREEN] (screens: " +
                   shell_.ScreenNames() + ")");
    }
    // What this step posts and creates; the shell follows the results of its inputs.
    shell_.ForgetLastInput();
    const ScreenState before = options_.viewEachStep ? CaptureScreen(shell_) : ScreenState();
    std::string problem;
    if (!row->run(shell_, *this, a, &problem)) {
        return bad(problem.empty() ? "usage: " + std::string(row->usage) + "  (" + row->what + ")"
                                   : problem);
    }
    ShowJournal();
    if (options_.viewEachStep) {
        Say(FitLines(RenderChanges(before, shell_, options_.color, options_.width),
                     options_.width));
    }
    KeepPicturePage();
    return kExitOk;
}

void Session::KeepPicturePage() {
    if (picturePage_ == nullptr) {
        return;
    }
    std::string error;
    if (picturePage_->Update(shell_, &error) == 0) {
        Say(Paint(error, Ink::kProblem) + "\n");
    }
}

int Session::Bad(const std::string& where, const std::string& message) {
    badInput_ = true;
    if (!interactive_ && options_.errors != nullptr) {
        // After what the steps before it said, so that the two streams read in order.
        FlushOutput();
        *options_.errors << where << ": " << message << "\n" << std::flush;
        return kExitBadInput;
    }
    Say(Paint(where + ": " + message, Ink::kProblem) + "\n");
    return kExitBadInput;
}

int Session::Expect(const std::vector<std::string>& words, const std::string& where) {
    const ExpectOutcome outcome = CheckExpectation(shell_, words);
    switch (outcome.kind) {
    case ExpectOutcome::kMet:
        return kExitOk;
    case ExpectOutcome::kFailed:
        return Fail(where, outcome.message);
    case ExpectOutcome::kBadInput:
        break;
    }
    return Bad(where, outcome.message);
}

int Session::Fail(const std::string& where, const std::string& what) {
    failedExpectations_++;
    shell_.Journal().Record("EXPECT FAILED " + where + ": " + what);
    return kExitBreach;
}

int Session::RunStream(std::istream& in, const std::string& name, bool interactive) {
    return RunLines(
        [&](std::string* line) {
            if (interactive) {
                Say("> ");
            }
            return std::getline(in, *line) ? LineRead::kLine : LineRead::kEnd;
        },
        name, interactive);
}

bool Session::CheckScript(const std::vector<std::string>& lines, const std::string& name) {
    bool sound = true;
    for (size_t i = 0; i < lines.size(); ++i) {
        const StepWords words = SplitStep(lines[i]);
        if (!words.empty() && Lower(words[0]) == "quit") {
            break; // what follows never runs
        }
        const std::string wrong = CheckStep(words, shell_, true);
        if (!wrong.empty()) {
            Bad(name + ":" + std::to_string(i + 1), wrong);
            sound = false;
        }
    }
    return sound;
}

bool Session::InterruptedDuringStep() {
    if (!options_.interrupts || options_.interrupts() == 0) {
        return false;
    }
    interrupted_ = true;
    Say(Paint(interactive_ ? "menuhost: Ctrl-C while the step ran: the session ends"
                           : "menuhost: Ctrl-C: the script stops here, after the step that ran",
              Ink::kProblem) +
        "\n");
    return true;
}

int Session::RunLines(const LineSource& next, const std::string& name, bool interactive) {
    interactive_ = interactive;
    int status = kExitOk;
    std::vector<std::string> script;
    if (!interactive) {
        // Read and checked whole: a mistake on its last line is found before its first step runs.
        for (std::string line; next(&line) == LineRead::kLine;) {
            script.push_back(line);
        }
        // Ctrl-C while it was read (a pipe that had not ended): none of it runs.
        if (options_.interrupts && options_.interrupts() > 0) {
            interrupted_ = true;
            refused_ = true;
            Say(Paint("menuhost: Ctrl-C while the steps were read: none of them runs",
                      Ink::kProblem) +
                "\n");
            return kExitOk;
        }
        if (!CheckScript(script, name)) {
            refused_ = true;
            return kExitBadInput;
        }
    }
    std::string line;
    size_t number = 0;
    int interruptsInARow = 0;
    for (;;) {
        FlushOutput(); // the last step's output, before waiting for a line
        LineRead read = LineRead::kEnd;
        if (!interactive) {
            read = number < script.size() ? LineRead::kLine : LineRead::kEnd;
            line = read == LineRead::kLine ? script[number] : std::string();
        } else {
            read = next(&line);
        }
        if (read == LineRead::kInterrupted) {
            // Ctrl-C cancels the line being typed; twice in a row it ends the session.
            if (++interruptsInARow >= 2) {
                interrupted_ = true;
                Say(Paint("menuhost: Ctrl-C twice: the session ends", Ink::kProblem) + "\n");
                break;
            }
            Say(Paint("(the line is cancelled; Ctrl-C again, quit or Ctrl-D ends the session)",
                      Ink::kMuted) +
                "\n");
            continue;
        }
        interruptsInARow = 0;
        if (read == LineRead::kEnd) {
            if (interactive) {
                Say("\n"); // the end of input (Ctrl-D) came after a prompt
            }
            break;
        }
        number++;
        const StepWords words = SplitStep(line);
        if (!words.empty() && Lower(words[0]) == "quit") {
            break;
        }
        const int r = RunStep(line, name + ":" + std::to_string(number));
        if (r == kExitBadInput) {
            if (!interactive) {
                return kExitBadInput;
            }
            Forgive(); // a person saw the message and types again
        }
        if (r == kExitBreach) {
            status = kExitBreach;
        }
        if (InterruptedDuringStep()) {
            break;
        }
    }
    interactive_ = false;
    return status;
}

// Output is buffered: it reaches the terminal or file at the end of each step, before a prompt,
// at exit, and whenever FlushOutput is called (before a crash report), never line by line.
void Session::Say(const std::string& text) {
    if (options_.out != nullptr) {
        *options_.out << text;
    }
}

void Session::FlushOutput() {
    if (options_.out != nullptr) {
        options_.out->flush();
    }
}

std::string Session::Paint(const std::string& text, Ink ink) const {
    return host::Paint(text, ink, options_.color);
}

std::string Session::RenderView() {
    return FitLines(host::RenderView(shell_, failedExpectations_, options_.color, options_.width),
                    options_.width);
}

void Session::ShowJournal() {
    shell_.RecordMemoryActivity();
    Journal& journal = shell_.Journal();
    // The step's lines are read where the journal keeps them, never copied: a step of many calls
    // would otherwise hold its journal twice. Every call is written as it comes; only the few
    // lines that follow a summary wait for it.
    const std::vector<std::string>& lines = journal.Lines();
    const size_t first = journal.FirstNew();
    journal.MarkShown();
    std::map<std::string, int> calls;
    std::string text;
    size_t breaches = 0;
    for (size_t i = first; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const bool standsOut = line.rfind("BREACH ", 0) == 0 || line.rfind("ERROR ", 0) == 0 ||
                               line.rfind("EXPECT FAILED ", 0) == 0;
        const bool note = line.rfind("shell: ", 0) == 0;
        breaches += line.rfind("BREACH ", 0) == 0 ? 1 : 0;
        if (options_.journal == JournalLevel::kFull) {
            Say(Paint("  | " + line, standsOut ? Ink::kProblem : Ink::kMuted) + "\n");
        } else if (standsOut) {
            text += Paint("  | " + line, Ink::kProblem) + "\n";
        } else if (options_.journal == JournalLevel::kSummary && note) {
            text += FitLines(Paint("  | " + line, Ink::kMuted) + "\n", options_.width);
        }
        if (!standsOut && !note) {
            // Service calls start with the service's tag ("MMG LockPilotRoster ..."); acquiring
            // and releasing services count as "shell", and the shell's calls into the screen
            // (InitMenuCode, HandleInput, Update, ...) as "screen".
            const size_t space = line.find(' ');
            const bool tagged =
                space == 3 && std::all_of(line.begin(), line.begin() + 3,
                                          [](char c) { return c >= 'A' && c <= 'Z'; });
            const bool registry =
                line.rfind("AcquireService", 0) == 0 || line.rfind("ReleaseService", 0) == 0;
            calls[tagged ? line.substr(0, 3) : registry ? "shell" : "screen"]++;
        }
    }
    if (options_.journal == JournalLevel::kSummary && !calls.empty()) {
        int total = 0;
        std::string each;
        for (const auto& [service, count] : calls) {
            total += count;
            each += Format("%s%s %d", each.empty() ? "" : ", ", service.c_str(), count);
        }
        // Cut to the width like the view; what stands out is never cut.
        text = FitLines(
                   Paint(Format("  | %d call(s): %s%s", total, each.c_str(),
                                breaches == 0 ? "" : Format("; %zu BREACH(ES)", breaches).c_str()),
                         breaches == 0 ? Ink::kMuted : Ink::kProblem) +
                       "\n",
                   breaches == 0 ? options_.width : 0) +
               text;
    }
    Say(text);
}

int Session::Finish() {
    if (finished_) {
        return badInput_ ? kExitBadInput
               : (!shell_.Journal().Breaches().empty() || !shell_.Journal().Errors().empty() ||
                  failedExpectations_ > 0)
                   ? kExitBreach
                   : kExitOk;
    }
    finished_ = true;
    if (crashReport_ != nullptr) {
        crashReport_->NoteStep("", "");
    }
    shell_.Close();
    if (!shell_.IsOpen() || refused_) {
        // Nothing ran: a contract check here would only pretend that something passed.
        badInput_ = true;
        return kExitBadInput;
    }
    ShowJournal();
    const size_t breaches = shell_.Journal().Breaches().size();
    Say(breaches == 0
            ? Paint("== contract check: clean", Ink::kGood) + "\n"
            : Paint(Format("== contract check: %zu breach(es)", breaches), Ink::kProblem) + "\n");
    for (const std::string& b : shell_.Journal().Breaches()) {
        Say(Paint("   breach: " + b, Ink::kProblem) + "\n");
    }
    for (const std::string& e : shell_.Journal().Errors()) {
        Say(Paint("   shell error: " + e, Ink::kProblem) + "\n");
    }
    if (failedExpectations_ > 0) {
        Say(Paint(Format("   %d expectation(s) failed", failedExpectations_), Ink::kProblem) +
            "\n");
    }
    FlushOutput();
    return Finish();
}

} // namespace host
