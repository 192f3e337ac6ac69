#include "host/driver/session.h"

#include <algorithm>
#include <map>
#include <ostream>

#include "host/driver/expectations.h"
#include "host/driver/settings.h"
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

int Session::RunStep(const std::string& line, const std::string& where) {
    const std::vector<std::string> a = SplitStep(line);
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
    const StepRow* row = FindStep(a[0]);
    if (row == nullptr) {
        const std::string near = Nearest(a[0], StepNames());
        return bad("unknown step \"" + a[0] + "\"; " +
                   (near.empty() ? std::string() : "did you mean " + near + "? ") +
                   "type help for the list");
    }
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
    std::string problem;
    if (!row->run(shell_, *this, a, &problem)) {
        return bad(problem.empty() ? "usage: " + std::string(row->usage) + "  (" + row->what + ")"
                                   : problem);
    }
    ShowJournal();
    if (options_.viewEachStep) {
        Say(RenderView());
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
    Say(Paint(where + ": " + message, Ink::kProblem) + "\n");
    badInput_ = true;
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
            return static_cast<bool>(std::getline(in, *line));
        },
        name, interactive);
}

int Session::RunLines(const std::function<bool(std::string*)>& next, const std::string& name,
                      bool interactive) {
    interactive_ = interactive;
    std::string line;
    int number = 0;
    int status = kExitOk;
    for (;;) {
        FlushOutput(); // the last step's output, before waiting for a line
        if (!next(&line)) {
            if (interactive) {
                Say("\n"); // the end of input (Ctrl-D) came after a prompt
            }
            break;
        }
        number++;
        const std::vector<std::string> words = SplitStep(line);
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
    return host::RenderView(shell_, failedExpectations_, options_.color);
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
            text += Paint("  | " + line, Ink::kMuted) + "\n";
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
        text = Paint(Format("  | %d call(s): %s%s", total, each.c_str(),
                            breaches == 0 ? "" : Format("; %zu BREACH(ES)", breaches).c_str()),
                     breaches == 0 ? Ink::kMuted : Ink::kProblem) +
               "\n" + text;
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
    if (!shell_.IsOpen()) {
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
