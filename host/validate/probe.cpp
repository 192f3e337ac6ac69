/*
 * Runs menuhost steps on a Session that writes into a string stream, and emits each step line
 * before it runs. After each step it reads the journal's breaches and errors past counters of
 * those already reported, failing the check on new ones. Open and Restart replace the session and
 * zero those counters. End leaves the screen and finishes the session. It then compares the INI
 * documents that parsed at construction with those that parse now, and fails on any .tmp file left
 * behind.
 */
#include "host/validate/probe.h"

#include <algorithm>
#include <system_error>

#include "host/ini/ini_loader.h"
#include "host/shell/typed_text.h"
#include "host/validate/child_protocol.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// The INI documents under `dir` that read, relative, and the files a write left half-done.
void SurveyDocuments(const fs::path& dir, std::vector<std::string>* reading,
                     std::vector<std::string>* halfWritten) {
    // The error_code overloads keep a failing walk from throwing, and the walk ends once ec holds
    // an error.
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) {
            continue;
        }
        const std::string ext = Lower(it->path().extension().string());
        const std::string relative = fs::relative(it->path(), dir, ec).generic_string();
        if (ext == ".tmp" && halfWritten != nullptr) {
            halfWritten->push_back(relative);
        } else if (ext == ".ini" && reading != nullptr) {
            IniFile file;
            if (ParseIniFile(it->path().string().c_str(), &file).ok) {
                reading->push_back(relative);
            }
        }
    }
    if (reading != nullptr) {
        // Sorted so that End can binary_search it.
        std::sort(reading->begin(), reading->end());
    }
}

} // namespace

Probe::Probe(fs::path gameDir, SessionOptions base, std::string screen, int strictness, Emit emit,
             SweepOrder order)
    : gameDir_(std::move(gameDir)), base_(std::move(base)), screen_(std::move(screen)),
      strictness_(strictness), emit_(std::move(emit)), order_(order) {
    // Taken once, before any step, so only documents that read before the check can fail it later.
    SurveyDocuments(gameDir_, &soundBefore_, nullptr);
    Open();
}

Probe::~Probe() {
    session_.reset();
}

bool Probe::Open() {
    // Each session gets its own stream, which TakeOutput drains after every step.
    out_ = std::make_unique<std::ostringstream>();
    SessionOptions options = base_;
    options.gameDir = gameDir_;
    options.out = out_.get();
    options.viewEachStep = false;
    options.journal = JournalLevel::kNone;
    options.color = false;
    session_ = std::make_unique<Session>(options);
    // A new session brings a new journal, and counts left from the old one would pass over its
    // first findings.
    breachesSeen_ = 0;
    errorsSeen_ = 0;
    std::string error;
    if (session_->Open(&error) == 0) {
        Fail("the game folder does not open: " + error);
        return false;
    }
    return true;
}

std::string Probe::TakeOutput() {
    std::istringstream in(out_->str());
    out_->str(std::string());
    std::string said;
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines and lines starting "-- " are dropped, and the rest are joined by spaces:
        // "a\n-- x\nb" gives "a b".
        if (!line.empty() && line.rfind("-- ", 0) != 0) {
            said += (said.empty() ? "" : " ") + line;
        }
    }
    return said;
}

bool Probe::FailOnNewFindings() {
    const std::vector<std::string>& breaches = session_->Shell().Journal().Breaches();
    for (; breachesSeen_ < breaches.size(); ++breachesSeen_) {
        Fail(breaches[breachesSeen_]);
    }
    const std::vector<std::string>& errors = session_->Shell().Journal().Errors();
    for (; errorsSeen_ < errors.size(); ++errorsSeen_) {
        // Errors are counted as seen even while expected, so ending the expectation later does not
        // report them.
        if (!shellErrorsExpected_) {
            Fail("shell error: " + errors[errorsSeen_]);
        }
    }
    // In keep-going mode this stays true after failures.
    return keepGoing_ || !failed_;
}

void Probe::Begin() {
    emit_("begin");
}

bool Probe::Step(const std::string& line, const std::string& about) {
    // After a failure without KeepGoing, no step runs and nothing is emitted.
    if (failed_ && !keepGoing_) {
        return false;
    }
    emit_("step\t" + OneLine(line) + "\t" +
          OneLine(about.empty() ? "step \"" + line + "\"" : about));
    // Only a refusal reads the shell's output, to give the message its reason.
    if (session_->RunStep(line, "validate") == kExitBadInput) {
        failed_ = true;
        emit_("refused\t" +
              OneLine("the shell could not run the step \"" + line + "\": " + TakeOutput()));
        return false;
    }
    // Otherwise the output is discarded, so it cannot leak into a later refusal message.
    TakeOutput();
    return FailOnNewFindings();
}

bool Probe::Reload() {
    // The screen names are compared case-insensitively; an already loaded screen costs no step but
    // still reports an earlier failure.
    if (!session_->Shell().CurrentScreen().empty() &&
        Lower(session_->Shell().CurrentScreen()) == Lower(screen_)) {
        return !failed_;
    }
    return Step("load " + screen_);
}

bool Probe::Restart() {
    // Finish runs first so that findings made while finishing are read before the session is
    // dropped.
    session_->Finish();
    if (!FailOnNewFindings()) {
        return false;
    }
    session_.reset();
    return Open();
}

void Probe::Fail(const std::string& what) {
    failed_ = true;
    emit_("fail\t" + OneLine(what));
}

void Probe::Note(const std::string& what) {
    emit_("note\t" + OneLine(what));
}

void Probe::Skip(const std::string& why) {
    emit_("skip\t" + OneLine(why));
}

void Probe::End() {
    // A check that has failed and is not keeping going leaves no further step.
    if ((keepGoing_ || !failed_) && !session_->Shell().CurrentScreen().empty()) {
        Step("leave");
    }
    session_->Finish();
    if (keepGoing_ || !failed_) {
        FailOnNewFindings();
    }
    session_.reset();
    std::vector<std::string> reading;
    std::vector<std::string> halfWritten;
    SurveyDocuments(gameDir_, &reading, &halfWritten);
    for (const std::string& file : soundBefore_) {
        std::error_code ec;
        // A document deleted during the check is not failed; one still there that no longer parses
        // is parsed again for the parser's message.
        if (fs::exists(gameDir_ / file, ec) &&
            !std::binary_search(reading.begin(), reading.end(), file)) {
            IniFile ini;
            Fail("the document " + file + " no longer reads: " +
                 ParseIniFile((gameDir_ / file).string().c_str(), &ini).message);
        }
    }
    for (const std::string& file : halfWritten) {
        Fail("a half-written file is left in the game folder: " + file);
    }
}

} // namespace host
