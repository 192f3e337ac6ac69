#include "host/app/validate_command.h"

#include "host/app/option_table.h"

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <regex>
#include <system_error>

#include "host/ini/ini_loader.h"
#include "host/ledger/bounded_text.h"
#include "host/shell/path_resolver.h"
#include "host/shell/typed_text.h"
#include "host/validate/report.h"
#include "host/validate/runner.h"
#include "platform/platform.h"

namespace host {

namespace fs = std::filesystem;

namespace {

constexpr int kDefaultStrictness = 5;
constexpr double kDefaultBudget = 30; // seconds a call; generous so that emulated runs pass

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

enum ValidateOption {
    kAs,
    kStrictness,
    kOnlyFailed,
    kTestFilter,
    kInProcess,
    kJunit,
    kData,
    kScratch,
    kBudget,
    kList,
    kHelp,
    kRunCheck,
    kGame,
};

const Option kOptions[] = {
    {kAs, "--as", "SCREEN",
     "load LIBRARY as the screen SCREEN of menuhost.ini (default: the\n"
     "screen whose Plugin= names LIBRARY's base name)"},
    {kStrictness, "--strictness", "N", "1 (quick) to 10 (exhaustive); default 5"},
    {kOnlyFailed, "--only-failed", nullptr, "print only the checks that failed"},
    {kTestFilter, "--test-filter", "RE",
     "run only the checks whose name matches the regular expression RE"},
    {kInProcess, "--in-process", nullptr,
     "run the checks in this process (for a debugger; no crash\n"
     "protection and no time budget)"},
    {kJunit, "--junit", "FILE", "also write a JUnit XML report to FILE"},
    {kData, "--data", "DIR",
     "the game folder (default: the bundled sample game); every check\n"
     "runs on its own scratch copy, DIR is not changed"},
    {kScratch, "--scratch", "DIR", "make the scratch copies under DIR (default: the temp folder)"},
    {kBudget, "--budget", "SECONDS", "the time a call into the plug-in may take (default 30)"},
    {kList, "--list", nullptr, "list the checks and the strictness that runs each"},
    // The usage line and the lines below it say what this command is; --help is not listed.
    {kHelp, "--help", nullptr, "this text", "-h", false},
    // The child of one check, where the program runs again as that child (Windows).
    {kRunCheck, "--run-check", "NAME", "run only the body of the check NAME", nullptr, false},
    {kGame, "--game", "DIR", "the child's game folder (a scratch copy already)", nullptr, false},
};

std::string Usage() {
    return "usage: menuhost validate [options] LIBRARY\n"
           "       menuhost validate --list\n"
           "Checks that the menu plug-in LIBRARY keeps the shell contract: it is loaded as a "
           "screen of\n"
           "a game folder and driven by a battery of checks, each in a child process, so that a "
           "crash\n"
           "or a hang is reported and the run goes on.\n"
           "\n"
           "options (--opt VALUE and --opt=VALUE both work):\n" +
           OptionsHelp(kOptions, 21) +
           "\n"
           "exit status: 0 every check passed; 1 a check failed; 2 usage or set-up error\n";
}

// Takes one option or operand into `o`.
OptionsRead Take(Options* o, const Option* option, const std::string& value, std::ostream& out,
                 std::string* problem) {
    if (option == nullptr) {
        if (!o->library.empty()) {
            *problem = "one library at most (" + o->library + ", then " + value +
                       "); see menuhost validate --help";
            return OptionsRead::kWrong;
        }
        o->library = value;
        return OptionsRead::kAll;
    }
    switch (option->id) {
    case kHelp:
        out << Usage();
        return OptionsRead::kStopped;
    case kAs:
        o->screen = value;
        break;
    case kStrictness: {
        int32_t n = 0;
        if (!ParseInt(value, &n) || n < 1 || n > 10) {
            *problem = "--strictness takes a number from 1 to 10, not \"" + value + "\"";
            return OptionsRead::kWrong;
        }
        o->strictness = n;
        break;
    }
    case kTestFilter:
        o->filter = value;
        break;
    case kJunit:
        o->junit = value;
        break;
    case kData:
        o->data = value;
        break;
    case kScratch:
        o->scratch = value;
        break;
    case kBudget: {
        char* end = nullptr;
        const double s = std::strtod(value.c_str(), &end);
        if (value.empty() || *end != '\0' || !(s > 0 && s <= 86400)) {
            *problem = "--budget takes seconds (more than 0), not \"" + value + "\"";
            return OptionsRead::kWrong;
        }
        o->budget = s;
        break;
    }
    case kRunCheck:
        o->runCheck = value;
        break;
    case kGame:
        o->game = value;
        break;
    case kOnlyFailed:
        o->onlyFailed = true;
        break;
    case kInProcess:
        o->inProcess = true;
        break;
    case kList:
        o->list = true;
        break;
    }
    return OptionsRead::kAll;
}

// Reads the arguments into `o`: kAll to go on; kStopped (help printed) and kWrong (said on
// `err`) end the command.
OptionsRead Parse(const std::vector<std::string>& args, Options* o, std::ostream& out,
                  std::ostream& err) {
    std::string problem;
    OptionsRead read = ReadOptions(
        args, kOptions, "see menuhost validate --help",
        [&](const Option* option, const std::string& value, std::string* why) {
            return Take(o, option, value, out, why);
        },
        &problem);
    if (read == OptionsRead::kAll && !o->list && o->library.empty()) {
        problem = "which library? usage: menuhost validate [options] LIBRARY";
        read = OptionsRead::kWrong;
    }
    if (read == OptionsRead::kWrong) {
        err << "menuhost validate: " << problem << "\n";
    }
    return read;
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
    switch (Parse(args, &o, out, err)) {
    case OptionsRead::kStopped:
        return kExitOk;
    case OptionsRead::kWrong:
        return kExitBadInput;
    case OptionsRead::kAll:
        break;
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
    if (!fs::is_regular_file(o.library, ec)) {
        return refuse(o.library +
                      (fs::exists(o.library, ec) ? " is not a file" : ": no such file"));
    }
    const fs::path library = fs::absolute(o.library, ec);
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
    std::regex filter;
    try {
        filter = std::regex(o.filter.empty() ? std::string(".") : o.filter);
    } catch (const std::regex_error& e) {
        return refuse("--test-filter " + o.filter + " is not a regular expression: " + e.what());
    }
    ValidatePlan plan;
    plan.game = source;
    plan.base.pluginDirs = setup.pluginDirs;
    plan.base.pluginFiles[plugin] = library;
    plan.screen = screen;
    plan.strictness = o.strictness;
    plan.budget = o.budget;
    plan.inProcess = o.inProcess;

    // The child of one check (Windows re-runs the program): its body, reported on stdout.
    if (!o.runCheck.empty()) {
        for (const ValidateCheck& c : checks) {
            if (o.runCheck == c.name) {
                RunCheckBody(c, source, plan, [](const std::string& line) {
                    platform::ChildWrite(1, line.data(), line.size());
                });
                return kExitOk;
            }
        }
        return refuse("no check named " + o.runCheck);
    }

    for (const ValidateCheck& c : checks) {
        if (c.strictness <= o.strictness && std::regex_search(c.name, filter)) {
            plan.checks.push_back(&c);
        }
    }
    if (plan.checks.empty()) {
        return refuse("no check at strictness " + std::to_string(o.strictness) +
                      (o.filter.empty() ? std::string() : " matches --test-filter " + o.filter) +
                      "; see menuhost validate --list");
    }
    fs::path parent = o.scratch.empty() ? fs::temp_directory_path(ec) : fs::path(o.scratch);
    if (parent.empty()) {
        return refuse("the system has no temp folder; give one with --scratch DIR");
    }
    plan.scratch = fs::absolute(parent, ec);
    // On Windows a check's child is this program again, told which check and which folder.
    plan.childArguments = {"validate"};
    plan.childArguments.insert(plan.childArguments.end(), args.begin(), args.end());

    TextReport report(out, o.onlyFailed);
    report.Start(plan, plugin, library);
    const ValidateRun run = RunChecks(plan, [&](const CheckOutcome& c) { report.Outcome(c); });
    if (!run.error.empty()) {
        return refuse(run.error);
    }
    report.Finish(run.outcomes, plugin, library, o.data);
    if (!o.junit.empty() && WriteJunitReport(o.junit, library, run.outcomes, &error) == 0) {
        return refuse(error);
    }
    const bool failed = std::any_of(run.outcomes.begin(), run.outcomes.end(),
                                    [](const CheckOutcome& c) { return !c.passed; });
    return failed ? kExitBreach : kExitOk;
}

} // namespace host
