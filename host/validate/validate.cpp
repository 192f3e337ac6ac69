/*
 * Implements the validate command. RunValidate parses the options, finds in the game folder's
 * menuhost.ini the screen and plug-in name the library runs as, and picks the checks by strictness
 * and name filter. Each chosen check then runs on a fresh scratch copy of the game folder, either
 * in a child process under a time budget or in this process. Inside a check, a Probe drives a
 * Session and reports through `emit` as kMark-prefixed protocol lines. Take parses those lines
 * back into an Outcome, which feeds the printed summary and an optional JUnit file. A check body
 * runs between Probe's Begin and End, and End's survey of the documents needs the one the
 * constructor took.
 */
#include "host/validate/validate.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <ostream>
#include <regex>
#include <system_error>

#include "host/ini/ini_loader.h"
#include "host/shell/path_resolver.h"
#include "host/shell/words.h"
#include "platform/platform.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// What a check tells the parent, one line each, after this mark (a plug-in's own output on the
// same stream is told apart by it):
//   step<TAB>LINE<TAB>ABOUT   a step is about to run     begin   a new replay starts
//   fail<TAB>TEXT             the check failed so        done    the check ran to its end
const std::string kMark = "@@validate ";

// Also the default in the usage text ("default 5").
constexpr int kDefaultStrictness = 5;
constexpr double kDefaultBudget = 30; // seconds a call; generous so that emulated runs pass

// A text on one line: the protocol and the report are line-based.
std::string OneLine(const std::string& text) {
    // Line breaks and tabs become spaces because a protocol line is one line whose fields are
    // split at tabs; a step text holding a tab would otherwise shift the "about" field.
    std::string line = Bounded(text.c_str(), 4000);
    for (char& c : line) {
        if (c == '\n' || c == '\r' || c == '\t') {
            c = ' ';
        }
    }
    return line;
}

// The INI documents under `dir` that read, relative, and the files a write left half-done.
void SurveyDocuments(const fs::path& dir, std::vector<std::string>* reading,
                     std::vector<std::string>* halfWritten) {
    // An error stops the walk quietly, so the lists then hold only what was seen up to that point.
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) {
            continue;
        }
        // Lowercased, so "MENU.INI" and "x.TMP" count as well.
        const std::string ext = Lower(it->path().extension().string());
        // Generic separators keep the names alike on every system, and relative names can later be
        // joined back onto the folder in End.
        const std::string relative = fs::relative(it->path(), dir, ec).generic_string();
        // Only .tmp files are counted as half-written; the caller opts out of either list by
        // passing null.
        if (ext == ".tmp" && halfWritten != nullptr) {
            halfWritten->push_back(relative);
        } else if (ext == ".ini" && reading != nullptr) {
            IniFile file;
            // An .ini document is listed only if it parses, so "reading" means "parses now", not
            // "exists".
            if (ParseIniFile(it->path().string().c_str(), &file).ok) {
                reading->push_back(relative);
            }
        }
    }
    // Sorted because End looks names up in this list with binary_search.
    if (reading != nullptr) {
        std::sort(reading->begin(), reading->end());
    }
}

} // namespace

// ---- the probe ---------------------------------------------------------------------------------

Probe::Probe(fs::path gameDir, SessionOptions base, std::string screen, int strictness, Emit emit)
    : gameDir_(std::move(gameDir)), base_(std::move(base)), screen_(std::move(screen)),
      strictness_(strictness), emit_(std::move(emit)) {
    // Records which documents read before the plug-in touches anything, so End can report only the
    // ones that stopped reading. A folder that does not open is reported through Fail, not thrown.
    SurveyDocuments(gameDir_, &soundBefore_, nullptr);
    Open();
}

Probe::~Probe() {
    session_.reset();
}

// Each session writes into a fresh string stream that TakeOutput drains; per-step views, journal
// and colour are off so the captured text holds only what steps say.
bool Probe::Open() {
    out_ = std::make_unique<std::ostringstream>();
    SessionOptions options = base_;
    options.gameDir = gameDir_;
    options.out = out_.get();
    options.viewEachStep = false;
    options.journal = JournalLevel::kNone;
    options.color = false;
    session_ = std::make_unique<Session>(options);
    // The seen counters index the new session's logs, which start empty; keeping the old counts
    // after Restart would skip that many new breaches.
    breachesSeen_ = 0;
    errorsSeen_ = 0;
    std::string error;
    if (session_->Open(&error) == 0) {
        Fail("the game folder does not open: " + error);
        return false;
    }
    return true;
}

// Drains the captured output and joins the lines that are not empty and do not start with "-- ".
// For example "-- load\nno such item\n\nretry" gives "no such item retry". The buffer is emptied
// so the next call sees only newer output.
std::string Probe::TakeOutput() {
    std::istringstream in(out_->str());
    out_->str(std::string());
    std::string said;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.rfind("-- ", 0) != 0) {
            said += (said.empty() ? "" : " ") + line;
        }
    }
    return said;
}

// Each breach and shell error is reported once, by advancing the seen counters. Errors still
// advance the counter while shellErrorsExpected_ is set, so they are never reported later. Returns
// false once anything has failed, including earlier failures.
bool Probe::Judge() {
    const std::vector<std::string>& breaches = session_->Log().Breaches();
    for (; breachesSeen_ < breaches.size(); ++breachesSeen_) {
        Fail(breaches[breachesSeen_]);
    }
    const std::vector<std::string>& errors = session_->Log().Errors();
    for (; errorsSeen_ < errors.size(); ++errorsSeen_) {
        if (!shellErrorsExpected_) {
            Fail("shell error: " + errors[errorsSeen_]);
        }
    }
    return !failed_;
}

void Probe::Begin() {
    emit_("begin");
}

// After a failure no step runs and false comes back, so a check can chain steps without testing
// each one. The step line is sent before the step runs, so a parent whose child then crashes or
// hangs knows which step was running.
bool Probe::Step(const std::string& line, const std::string& about) {
    if (failed_) {
        return false;
    }
    emit_("step\t" + OneLine(line) + "\t" +
          OneLine(about.empty() ? "step \"" + line + "\"" : about));
    // kExitBadInput means the shell refused the step itself; the captured output then explains
    // why. Any other status is judged through the session's logs.
    if (session_->RunStep(line, "validate") == kExitBadInput) {
        Fail("the shell could not run the step \"" + line + "\": " + TakeOutput());
        return false;
    }
    TakeOutput();
    return Judge();
}

// No load step when the session already shows the screen (names compared case-insensitively); the
// result is then just whether anything has failed so far.
bool Probe::Reload() {
    if (!session_->CurrentScreen().empty() && Lower(session_->CurrentScreen()) == Lower(screen_)) {
        return !failed_;
    }
    return Step("load " + screen_);
}

// Finish comes before Judge so that breaches raised by finishing are counted against the old
// session before it is dropped; the new session opens on the same folder.
bool Probe::Restart() {
    session_->Finish();
    if (!Judge()) {
        return false;
    }
    session_.reset();
    return Open();
}

// May be called many times; every call sends its own fail line, and the parent keeps them all.
void Probe::Fail(const std::string& what) {
    failed_ = true;
    emit_("fail\t" + OneLine(what));
}

// Leaves the screen and judges only when nothing has failed yet, so once a failure is recorded,
// later breaches go unreported. The session is dropped before the survey so that what it wrote on
// finishing is on disk.
void Probe::End() {
    if (!failed_ && !session_->CurrentScreen().empty()) {
        Step("leave");
    }
    session_->Finish();
    if (!failed_) {
        Judge();
    }
    session_.reset();
    std::vector<std::string> reading;
    std::vector<std::string> halfWritten;
    SurveyDocuments(gameDir_, &reading, &halfWritten);
    // A document that read at the start and still exists but no longer parses is a failure
    // carrying the parser's message; a document that was deleted is not reported.
    for (const std::string& file : soundBefore_) {
        std::error_code ec;
        if (fs::exists(gameDir_ / file, ec) &&
            !std::binary_search(reading.begin(), reading.end(), file)) {
            IniFile ini;
            Fail("the document " + file + " no longer reads: " +
                 ParseIniFile((gameDir_ / file).string().c_str(), &ini).message);
        }
    }
    // Every .tmp file is reported, including any that were already there at the start, since the
    // constructor's survey did not collect them.
    for (const std::string& file : halfWritten) {
        Fail("a half-written file is left in the game folder: " + file);
    }
}

// ---- running checks ----------------------------------------------------------------------------

namespace {

// The command line. runCheck and game are set only when this program runs again as the child of
// one check.
struct Options {
    std::string screen;
    int strictness = kDefaultStrictness;
    bool onlyFailed = false;
    bool inProcess = false;
    bool list = false;
    std::string filter;
    std::string junit;
    std::string data;
    std::string scratch;
    double budget = kDefaultBudget;
    std::string library;
    std::string runCheck; // the child of a check, on Windows
    std::string game;     // its game folder
};

// The parent's picture of a check, built from protocol lines; `passed` and `seconds` are filled in
// once the check has ended.
struct Outcome {
    const ValidateCheck* check = nullptr;
    std::vector<std::string> failures;
    std::vector<std::string> replay;
    std::string about; // the step running last
    bool done = false;
    bool passed = false;
    double seconds = 0;
};

// Anything without the mark is the plug-in's own output and is ignored. "begin" and "step" change
// the replay only until the first failure, so the replay stays the steps from the last fresh start
// up to that failure. `about` always follows the latest step, for Judge. For example, "@@validate
// step\tload Main\tloading Main" adds "load Main" and sets about to "loading Main".
void Take(Outcome* o, const char* text, size_t length) {
    const std::string line(text, length);
    if (line.rfind(kMark, 0) != 0) {
        return; // the plug-in's own output
    }
    const std::string body = line.substr(kMark.size());
    const size_t tab = body.find('\t');
    const std::string word = body.substr(0, tab);
    const std::string rest = tab == std::string::npos ? std::string() : body.substr(tab + 1);
    if (word == "begin") {
        if (o->failures.empty()) {
            o->replay.clear();
        }
    } else if (word == "step") {
        const size_t second = rest.find('\t');
        if (o->failures.empty()) {
            o->replay.push_back(rest.substr(0, second));
        }
        o->about = second == std::string::npos ? rest : rest.substr(second + 1);
    } else if (word == "fail") {
        o->failures.push_back(rest);
    } else if (word == "done") {
        o->done = true;
    }
}

// Adapts Take to the callback shape platform::RunChild takes: the Outcome travels as the untyped
// context.
void TakeLine(void* context, const char* text, size_t length) {
    Take(static_cast<Outcome*>(context), text, length);
}

// All a check run needs; ChildBody receives it through a pointer, so it must outlive the RunChild
// call.
struct ChildWork {
    const ValidateCheck* check;
    fs::path game;
    SessionOptions base;
    std::string screen;
    int strictness;
};

// The body of a check wherever it runs; every protocol line goes to `emit`.
void RunBody(const ChildWork& work, const Probe::Emit& emit) {
    {
        Probe probe(work.game, work.base, work.screen, work.strictness,
                    [&](const std::string& line) { emit(kMark + line + "\n"); });
        probe.Begin();
        if (!probe.Failed()) {
            work.check->run(probe);
        }
        probe.End();
    }
    emit(kMark + "done\n");
}

// The body of a forked child: protocol lines go to `channel`, and the status is always 0 because
// findings travel as lines, not as the exit code.
int ChildBody(void* context, int channel) {
    RunBody(*static_cast<ChildWork*>(context), [channel](const std::string& line) {
        platform::ChildWrite(channel, line.data(), line.size());
    });
    return 0;
}

// Three significant digits: 30 gives "30 s", 0.01234 gives "0.0123 s".
std::string Seconds(double s) {
    return Format("%.3g s", s);
}

// How a child that did not finish ended, in words.
void Judge(const platform::ChildOutcome& child, double budget, Outcome* o) {
    const std::string where =
        o->about.empty() ? std::string("before its first step") : "on " + o->about;
    switch (child.kind) {
    case platform::ChildOutcome::kCrashed:
        o->failures.push_back(std::string("crashed with ") + child.what + " " + where);
        break;
    case platform::ChildOutcome::kTimedOut:
        o->failures.push_back("did not return within " + Seconds(budget) + " " + where);
        break;
    case platform::ChildOutcome::kNotStarted:
        o->failures.push_back(std::string("could not run the check: ") + child.what);
        break;
    case platform::ChildOutcome::kExited:
        if (!o->done) {
            o->failures.push_back(Format("ended without finishing (exit status %d) ", child.code) +
                                  where);
        }
        break;
    }
}

// The text of XML character data and attributes: markup escaped; control characters and
// bytes that are not UTF-8 (a plug-in's text may be anything) become '?'.
std::string XmlText(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '"') {
            out += "&quot;";
        } else if (c == '\'') {
            out += "&apos;";
        } else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            out += '?';
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            const size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
            bool ok = n > 0 && c < 0xF5 && i + n <= text.size();
            for (size_t k = 1; ok && k < n; ++k) {
                ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
            }
            if (ok) {
                out.append(text, i, n);
                i += n - 1;
            } else {
                out += '?';
            }
        }
    }
    return out;
}

// Shows at most three failures. With five, the text is the first three joined by "; ", then "; and
// 2 more".
std::string FailureText(const Outcome& o) {
    std::string text;
    const size_t shown = std::min<size_t>(o.failures.size(), 3);
    for (size_t i = 0; i < shown; ++i) {
        text += (i == 0 ? "" : "; ") + o.failures[i];
    }
    if (o.failures.size() > shown) {
        text += Format("; and %zu more", o.failures.size() - shown);
    }
    return text;
}

// The steps on one line, separated by " | ".
std::string ReplayText(const std::vector<std::string>& replay) {
    std::string text;
    for (const std::string& step : replay) {
        text += (text.empty() ? "" : " | ") + step;
    }
    return text;
}

// Written beside the target and renamed over it: never half a report.
int WriteJunit(const fs::path& file, const std::string& library, const std::vector<Outcome>& all,
               std::string* error) {
    size_t failures = 0;
    double total = 0;
    for (const Outcome& o : all) {
        failures += o.passed ? 0 : 1;
        total += o.seconds;
    }
    // The suite is named after the library's file name, escaped because it goes into attributes.
    const std::string suite = XmlText(fs::path(library).filename().string());
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml += Format("<testsuites tests=\"%zu\" failures=\"%zu\" errors=\"0\" time=\"%.3f\">\n",
                  all.size(), failures, total);
    xml += Format("  <testsuite name=\"menuhost validate %s\" tests=\"%zu\" failures=\"%zu\" "
                  "errors=\"0\" skipped=\"0\" time=\"%.3f\">\n",
                  suite.c_str(), all.size(), failures, total);
    for (const Outcome& o : all) {
        xml += Format("    <testcase classname=\"validate.%s\" name=\"%s\" time=\"%.3f\"",
                      suite.c_str(), XmlText(o.check->name).c_str(), o.seconds);
        if (o.passed) {
            xml += "/>\n";
            continue;
        }
        const std::string what = FailureText(o);
        // The failure text goes both into the message attribute and into the body, and the body
        // adds the replay.
        xml += ">\n      <failure message=\"" + XmlText(what) + "\">" + XmlText(what) +
               "\nreplay: " + XmlText(ReplayText(o.replay)) + "</failure>\n    </testcase>\n";
    }
    xml += "  </testsuite>\n</testsuites>\n";
    const fs::path temp = file.string() + ".tmp";
    std::error_code ec;
    fs::remove(temp, ec);
    {
        std::ofstream out(temp, std::ios::binary);
        out << xml;
        out.close();
        if (!out) {
            fs::remove(temp, ec);
            *error = "cannot write the JUnit report " + temp.string();
            return 0;
        }
    }
    fs::rename(temp, file, ec);
    if (ec) {
        fs::remove(temp, ec);
        *error = "cannot write the JUnit report " + file.string() + ": " + ec.message();
        return 0;
    }
    return 1;
}

const char* kUsage =
    "usage: menuhost validate [options] LIBRARY\n"
    "       menuhost validate --list\n"
    "Checks that the menu plug-in LIBRARY keeps the shell contract: it is loaded as a screen of\n"
    "a game folder and driven by a battery of checks, each in a child process, so that a crash\n"
    "or a hang is reported and the run goes on.\n"
    "\n"
    "options (--opt VALUE and --opt=VALUE both work):\n"
    "  --as SCREEN        load LIBRARY as the screen SCREEN of menuhost.ini (default: the\n"
    "                     screen whose Plugin= names LIBRARY's base name)\n"
    "  --strictness N     1 (quick) to 10 (exhaustive); default 5\n"
    "  --only-failed      print only the checks that failed\n"
    "  --test-filter RE   run only the checks whose name matches the regular expression RE\n"
    "  --in-process       run the checks in this process (for a debugger; no crash\n"
    "                     protection and no time budget)\n"
    "  --junit FILE       also write a JUnit XML report to FILE\n"
    "  --data DIR         the game folder (default: the bundled sample game); every check\n"
    "                     runs on its own scratch copy, DIR is not changed\n"
    "  --scratch DIR      make the scratch copies under DIR (default: the temp folder)\n"
    "  --budget SECONDS   the time a call into the plug-in may take (default 30)\n"
    "  --list             list the checks and the strictness that runs each\n"
    "\n"
    "exit status: 0 every check passed; 1 a check failed; 2 usage or set-up error\n";

// -1 to go on, else the exit status.
int Parse(const std::vector<std::string>& args, Options* o, std::ostream& out, std::ostream& err) {
    auto refuse = [&](const std::string& message) {
        err << "menuhost validate: " << message << "\n";
        return kExitBadInput;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg;
        std::string value;
        std::string problem;
        if (!ReadOption(args, &i,
                        {"--as", "--strictness", "--test-filter", "--junit", "--data", "--scratch",
                         "--budget", "--run-check", "--game"},
                        &arg, &value, &problem)) {
            return refuse(problem + "; see menuhost validate --help");
        }
        if (arg == "--help" || arg == "-h") {
            out << kUsage;
            return kExitOk;
        } else if (arg == "--as") {
            o->screen = value;
        } else if (arg == "--strictness") {
            int32_t n = 0;
            // Outside 1–10, or not a number, is refused.
            if (!ParseInt(value, &n) || n < 1 || n > 10) {
                return refuse("--strictness takes a number from 1 to 10, not \"" + value + "\"");
            }
            o->strictness = n;
        } else if (arg == "--test-filter") {
            o->filter = value;
        } else if (arg == "--junit") {
            o->junit = value;
        } else if (arg == "--data") {
            o->data = value;
        } else if (arg == "--scratch") {
            o->scratch = value;
        } else if (arg == "--budget") {
            char* end = nullptr;
            const double s = std::strtod(value.c_str(), &end);
            // The whole value must be a number greater than 0 and at most 86400. "1.5" is taken;
            // "", "0", "-2" and "30s" are refused, and so is NaN, because the comparison fails.
            if (value.empty() || *end != '\0' || !(s > 0 && s <= 86400)) {
                return refuse("--budget takes seconds (more than 0), not \"" + value + "\"");
            }
            o->budget = s;
        } else if (arg == "--run-check") {
            o->runCheck = value;
        } else if (arg == "--game") {
            o->game = value;
        } else if (arg == "--only-failed") {
            o->onlyFailed = true;
        } else if (arg == "--in-process") {
            o->inProcess = true;
        } else if (arg == "--list") {
            o->list = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return refuse("unknown option " + arg + "; see menuhost validate --help");
        } else if (o->library.empty()) {
            o->library = arg;
        } else {
            return refuse("one library at most (" + o->library + ", then " + arg +
                          "); see menuhost validate --help");
        }
    }
    // --list alone needs no library.
    if (!o->list && o->library.empty()) {
        return refuse("which library? usage: menuhost validate [options] LIBRARY");
    }
    return -1;
}

// The plug-in name and screen LIBRARY runs as, from the game folder's menuhost.ini.
int FindScreen(const fs::path& game, const Options& o, std::string* screen, std::string* plugin,
               std::string* error) {
    IniFile ini;
    const fs::path settings = game / "menuhost.ini";
    const IniResult r = ParseIniFile(settings.string().c_str(), &ini);
    if (!r.ok) {
        *error = r.message.empty() ? settings.string() + " cannot be read" : r.message;
        return 0;
    }
    const std::string stem = Lower(fs::path(o.library).stem().string());
    std::string names;
    for (const IniSection& s : ini.sections) {
        if (!StartsWith(s.name, "Screen ")) {
            continue;
        }
        const std::string name(s.name.substr(7));
        names += (names.empty() ? "" : ", ") + name;
        const IniEntry* entry = s.Find("Plugin");
        if (entry == nullptr) {
            continue;
        }
        const std::vector<std::string> parts = SplitPluginPath(entry->text);
        const std::string pluginName = parts.empty() ? entry->text : parts.back();
        const bool chosen = o.screen.empty() ? Lower(fs::path(pluginName).stem().string()) == stem
                                             : Lower(name) == Lower(o.screen);
        if (chosen) {
            *screen = name;
            *plugin = entry->text;
            return 1;
        }
    }
    *error = o.screen.empty()
                 ? "no screen of " + settings.string() + " uses a plug-in named " +
                       fs::path(o.library).stem().string() +
                       "; name the screen to load it as with --as SCREEN (its screens: " + names +
                       ")"
                 : "no screen named " + o.screen + " in " + settings.string() +
                       " (its screens: " + names + ")";
    return 0;
}

} // namespace

int RunValidate(const std::vector<std::string>& args, const ValidateSetup& setup, std::ostream& out,
                std::ostream& err) {
    Options o;
    const int parsed = Parse(args, &o, out, err);
    if (parsed >= 0) {
        return parsed;
    }
    const std::vector<ValidateCheck>& checks = ValidateChecks();
    if (o.list) {
        for (const ValidateCheck& c : checks) {
            out << Format("%-22s strictness %2d+  %s\n", c.name, c.strictness, c.what);
        }
        return kExitOk;
    }
    auto refuse = [&](const std::string& message) {
        err << "menuhost validate: " << message << "\n";
        return kExitBadInput;
    };
    std::error_code ec;
    // Must be a regular file; the message tells a missing path from one that is not a file.
    if (!fs::is_regular_file(o.library, ec)) {
        return refuse(o.library +
                      (fs::exists(o.library, ec) ? " is not a file" : ": no such file"));
    }
    const fs::path library = fs::absolute(o.library, ec);
    // A child's --game copy comes before --data, which comes before the bundled sample game.
    const fs::path source = !o.game.empty()   ? fs::path(o.game)
                            : !o.data.empty() ? fs::path(o.data)
                                              : setup.sampleGame;
    if (!fs::is_directory(source, ec)) {
        return refuse("the game folder " + source.string() +
                      (fs::exists(source, ec) ? " is not a folder" : ": no such folder"));
    }
    std::string screen;
    std::string plugin;
    std::string error;
    if (FindScreen(source, o, &screen, &plugin, &error) == 0) {
        return refuse(error);
    }
    // An empty filter becomes ".", which matches any non-empty check name.
    std::regex filter;
    try {
        filter = std::regex(o.filter.empty() ? std::string(".") : o.filter);
    } catch (const std::regex_error& e) {
        return refuse("--test-filter " + o.filter + " is not a regular expression: " + e.what());
    }
    SessionOptions base;
    base.pluginDirs = setup.pluginDirs;
    // The library is registered under the Plugin text found in menuhost.ini, so the screen loads
    // this file where it names that plug-in.
    base.pluginFiles[plugin] = library;

    // The child of one check (Windows re-runs the program): its body, reported on stdout.
    if (!o.runCheck.empty()) {
        for (const ValidateCheck& c : checks) {
            if (o.runCheck == c.name) {
                RunBody(ChildWork{&c, source, base, screen, o.strictness},
                        [](const std::string& line) {
                            platform::ChildWrite(1, line.data(), line.size());
                        });
                return kExitOk;
            }
        }
        return refuse("no check named " + o.runCheck);
    }

    std::vector<const ValidateCheck*> chosen;
    for (const ValidateCheck& c : checks) {
        // regex_search matches anywhere in the name, so a filter "load" picks every check whose
        // name contains it.
        if (c.strictness <= o.strictness && std::regex_search(c.name, filter)) {
            chosen.push_back(&c);
        }
    }
    if (chosen.empty()) {
        return refuse("no check at strictness " + std::to_string(o.strictness) +
                      (o.filter.empty() ? std::string() : " matches --test-filter " + o.filter) +
                      "; see menuhost validate --list");
    }
    // temp_directory_path gives an empty path on error, which the next test catches.
    fs::path parent = o.scratch.empty() ? fs::temp_directory_path(ec) : fs::path(o.scratch);
    if (parent.empty()) {
        return refuse("the system has no temp folder; give one with --scratch DIR");
    }
    parent = fs::absolute(parent, ec);

    out << "menuhost validate: " << library.filename().string() << " as screen " << screen
        << " (plug-in " << plugin << ") of " << source.string() << ", strictness " << o.strictness
        << ", " << chosen.size() << " check(s)" << (o.inProcess ? ", in this process" : "") << "\n";
    std::vector<Outcome> all;
    for (const ValidateCheck* c : chosen) {
        Outcome outcome;
        outcome.check = c;
        const auto start = std::chrono::steady_clock::now();
        // A fresh copy for each check. If one cannot be made, the run ends here: the checks
        // already done were printed, but no summary or JUnit file follows.
        const fs::path game = MakeScratchCopy(source, parent, &error);
        if (game.empty()) {
            return refuse(error);
        }
        ChildWork work{c, game, base, screen, o.strictness};
        if (o.inProcess) {
            RunBody(work, [&](const std::string& line) {
                // Lines from RunBody end in "\n"; the length drops it, as Take expects a bare
                // line.
                Take(&outcome, line.data(), line.empty() ? 0 : line.size() - 1);
            });
        } else {
            // On Windows the child is this program again, told which check and which folder.
            std::vector<std::string> childArgs = {"validate"};
            childArgs.insert(childArgs.end(), args.begin(), args.end());
            childArgs.insert(childArgs.end(), {"--run-check", c->name, "--game", game.string()});
            std::vector<const char*> argv;
            for (const std::string& a : childArgs) {
                argv.push_back(a.c_str());
            }
            const platform::ChildOutcome child = platform::RunChild(
                ChildBody, &work, argv.data(), argv.size(), o.budget, TakeLine, &outcome);
            Judge(child, o.budget, &outcome);
        }
        // The copy is removed whatever the outcome; a failure to remove it is ignored.
        fs::remove_all(game, ec);
        // Passing needs "done" and no failure line. A child that exited without "done" already got
        // a failure from Judge.
        outcome.passed = outcome.done && outcome.failures.empty();
        outcome.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!outcome.passed) {
            out << "  FAILED  " << c->name << ": " << FailureText(outcome) << "\n"
                << "          replay: " << ReplayText(outcome.replay) << "\n";
        } else if (!o.onlyFailed) {
            out << "  passed  " << c->name << " (" << Seconds(outcome.seconds) << ")\n";
        }
        out.flush();
        all.push_back(std::move(outcome));
    }
    const size_t failed =
        std::count_if(all.begin(), all.end(), [](const Outcome& x) { return !x.passed; });
    out << Format("%zu check(s): %zu passed, %zu failed\n", all.size(), all.size() - failed,
                  failed);
    if (failed > 0) {
        // The replay hint adds --copy-of only when --data named a folder; otherwise the sample
        // game is meant.
        out << "To replay a failure, put its steps in a script, one a line, and run\n"
            << "  menuhost --plugin " << plugin << "=" << library.string() << " --journal full"
            << (o.data.empty() ? std::string() : " --copy-of " + o.data) << " SCRIPT\n";
    }
    // Written after the summary; if it cannot be written the status is kExitBadInput, even when
    // every check passed.
    if (!o.junit.empty() && WriteJunit(o.junit, library.string(), all, &error) == 0) {
        return refuse(error);
    }
    // kExitBreach if any check failed, else kExitOk.
    return failed > 0 ? kExitBreach : kExitOk;
}

} // namespace host
