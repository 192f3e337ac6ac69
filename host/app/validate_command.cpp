#include "host/app/validate_command.h"

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <regex>
#include <system_error>

#include "host/ini/ini_loader.h"
#include "host/ledger/bounded_text.h"
#include "host/shell/path_resolver.h"
#include "host/shell/words.h"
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
