/*
 * Runs "menuhost validate": reads the arguments into Options through the option table, checks
 * them, and drives a battery of checks against a plug-in library loaded as one screen of a game
 * folder. RunValidate has three roles. It prints the check list; or, as a child, it inspects the
 * library, runs one check body or replays one step file, writing through the platform's child
 * channel; or, as the parent, it inspects the library, chooses checks, runs them once per round
 * with successive seeds and writes text, JUnit and JSON reports.
 */
#include "host/app/validate_command.h"

#include "host/app/option_table.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <random>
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
constexpr double kDefaultBudget = 30;     // seconds a call; generous so that emulated runs pass
constexpr double kDefaultReduceTime = 30; // seconds the reduction of one failure may take
// The ceiling for --repeat, enforced in Take through NumberIn.
constexpr int kMostRounds = 10000;

// Everything the arguments set; a field keeps its default when its option is absent, and a
// repeated option overwrites the earlier value.
struct Options {
    std::string screen;
    int strictness = kDefaultStrictness;
    bool onlyFailed = false;
    bool inProcess = false;
    bool list = false;
    std::string filter;
    bool invertFilter = false;
    std::string junit;
    std::string json;
    std::string data;
    std::string scratch;
    double budget = kDefaultBudget;
    double reduceTime = kDefaultReduceTime;
    // Set only by --seed; the seed for --random, or for an unseeded --repeat above 1, is chosen in
    // RunValidate instead.
    std::optional<uint32_t> seed;
    bool random = false;
    int repeat = 1;
    std::string library;
    // What the program does when it runs again as a child (Windows).
    std::string runCheck; // the body of a check
    std::string runSteps; // a replay's try: the file of its steps
    bool inspect = false; // the library's exports
    std::string game;     // the child's game folder
};

// The id of each row of kOptions, which Take switches on; every enumerator has its own case there.
enum ValidateOption {
    kAs,
    kStrictness,
    kOnlyFailed,
    kTestFilter,
    kInvertFilter,
    kSeed,
    kRandom,
    kRepeat,
    kInProcess,
    kJunit,
    kJson,
    kData,
    kScratch,
    kBudget,
    kReduceTime,
    kList,
    kHelp,
    kRunCheck,
    kRunSteps,
    kInspect,
    kGame,
};

// Rows in help order; a row with listed false is read like any other but is left out of
// OptionsHelp and of the suggestions for a mistyped name.
const Option kOptions[] = {
    {kAs, "--as", "SCREEN",
     "load LIBRARY as the screen SCREEN of menuhost.ini (default: the\n"
     "screen whose Plugin= names LIBRARY's base name)"},
    {kStrictness, "--strictness", "N", "1 (quick) to 10 (exhaustive); default 5"},
    {kOnlyFailed, "--only-failed", nullptr, "print only the checks that failed"},
    {kTestFilter, "--test-filter", "RE",
     "run only the checks whose name matches the regular expression RE"},
    {kInvertFilter, "--invert-filter", nullptr,
     "run the checks whose name does not match --test-filter instead"},
    {kSeed, "--seed", "N",
     "sweep inputs and button orders in the order of seed N (0 to\n"
     "4294967295; default: the fixed order); the same seed, the same steps"},
    {kRandom, "--random", nullptr, "the same with a seed chosen at random (printed at the top)"},
    {kRepeat, "--repeat", "N",
     "run the whole set N times, each with the next seed (a random first\n"
     "seed unless --seed gives one)"},
    {kInProcess, "--in-process", nullptr,
     "run the checks in this process (for a debugger; no crash\n"
     "protection and no time budget)"},
    {kJunit, "--junit", "FILE", "also write a JUnit XML report to FILE"},
    {kJson, "--json", "FILE",
     "also write a JSON report to FILE (its JSON Schema: the SDK's\n"
     "menuhost/validate-report.schema.json)"},
    {kData, "--data", "DIR",
     "the game folder (default: the bundled sample game); every check\n"
     "runs on its own scratch copy, DIR is not changed"},
    {kScratch, "--scratch", "DIR", "make the scratch copies under DIR (default: the temp folder)"},
    {kBudget, "--budget", "SECONDS", "the time a call into the plug-in may take (default 30)"},
    {kReduceTime, "--reduce-time", "SECONDS",
     "the time the reduction of a failure to its shortest replay may take\n"
     "(default 30; 0: report the full replay only)"},
    {kList, "--list", nullptr, "list the checks and the strictness that runs each"},
    // The usage line and the lines below it say what this command is; --help is not listed.
    {kHelp, "--help", nullptr, "this text", "-h", false},
    // The child of one check, of a replay's try or of the library's inspection, where the program
    // runs again as that child (Windows).
    {kRunCheck, "--run-check", "NAME", "run only the body of the check NAME", nullptr, false},
    {kRunSteps, "--run-steps", "FILE", "run only the steps of FILE, as a replay's try", nullptr,
     false},
    {kInspect, "--inspect", nullptr, "only load the library and read its exports", nullptr, false},
    {kGame, "--game", "DIR", "the child's game folder (a scratch copy already)", nullptr, false},
};

// The options column starts at 21, so a label of up to 19 characters keeps its text on the same
// line.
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
           "Each check passes (with notes when it reached a bound), is skipped (with its reason),\n"
           "fails, crashes or times out; a failure is reduced to its shortest replay.\n"
           "exit status: 0 no check failed, crashed or timed out; 1 one did; 2 usage or set-up "
           "error\n";
}

// The whole number `value` of `option` into *n when it lies from `low` to `high`; false with
// *problem otherwise.
bool NumberIn(const Option& option, const std::string& value, int32_t low, int32_t high, int* n,
              std::string* problem) {
    int32_t number = 0;
    // Both bounds are inclusive: "--strictness 10" passes, while "--strictness 11" yields:
    // --strictness takes a number from 1 to 10, not "11".
    if (!ParseInt(value, &number) || number < low || number > high) {
        *problem = Format("%s takes a number from %d to %d, not \"", option.name, low, high) +
                   value + "\"";
        return false;
    }
    *n = number;
    return true;
}

// Takes one option or operand into `o`.
OptionsRead Take(Options* o, const Option* option, const std::string& value, std::ostream& out,
                 std::string* problem) {
    // A null row means an operand; the first one becomes the library, and a second is refused with
    // both words named.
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
    // Help ends the reading at once, so words after --help are never read and a wrong option after
    // it goes unreported.
    case kHelp:
        out << Usage();
        return OptionsRead::kStopped;
    case kAs:
        o->screen = value;
        break;
    case kStrictness:
        if (!NumberIn(*option, value, 1, 10, &o->strictness, problem)) {
            return OptionsRead::kWrong;
        }
        break;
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
    case kBudget:
    case kReduceTime: {
        char* end = nullptr;
        // The whole word must be a number strtod reads: "1e3" gives 1000 seconds, while "30s"
        // stops at "s" and is refused. NaN fails every comparison and is refused too; the ceiling
        // of 86400 seconds is one day.
        const double s = std::strtod(value.c_str(), &end);
        const bool budget = option->id == kBudget;
        // --budget must be more than 0, so "0" is refused; --reduce-time allows 0, which the help
        // says reports the full replay only.
        if (value.empty() || *end != '\0' || !((budget ? s > 0 : s >= 0) && s <= 86400)) {
            *problem = std::string(option->name) + " takes seconds (" +
                       (budget ? "more than 0" : "0 or more") + "), not \"" + value + "\"";
            return OptionsRead::kWrong;
        }
        (budget ? o->budget : o->reduceTime) = s;
        break;
    }
    case kSeed: {
        char* end = nullptr;
        const unsigned long long n = std::strtoull(value.c_str(), &end, 10);
        // strtoull accepts a minus sign and negates in unsigned arithmetic, so any leading "-",
        // "-0" included, is refused up front. Anything above 4294967295, including the value
        // strtoull returns on overflow, fails the range test.
        if (value.empty() || value[0] == '-' || *end != '\0' || n > UINT32_MAX) {
            *problem = "--seed takes a number from 0 to 4294967295, not \"" + value + "\"";
            return OptionsRead::kWrong;
        }
        o->seed = static_cast<uint32_t>(n);
        break;
    }
    case kRepeat:
        if (!NumberIn(*option, value, 1, kMostRounds, &o->repeat, problem)) {
            return OptionsRead::kWrong;
        }
        break;
    case kRandom:
        o->random = true;
        break;
    case kInvertFilter:
        o->invertFilter = true;
        break;
    case kJson:
        o->json = value;
        break;
    case kRunCheck:
        o->runCheck = value;
        break;
    case kRunSteps:
        o->runSteps = value;
        break;
    case kInspect:
        o->inspect = true;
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
    // The rules that join options run only after every word is read, and only the first that fails
    // is reported; --list needs no library.
    if (read == OptionsRead::kAll && !o->list && o->library.empty()) {
        problem = "which library? usage: menuhost validate [options] LIBRARY";
        read = OptionsRead::kWrong;
    } else if (read == OptionsRead::kAll && o->seed && o->random) {
        problem = "--seed and --random exclude each other: a seed, or one chosen at random";
        read = OptionsRead::kWrong;
    } else if (read == OptionsRead::kAll && o->invertFilter && o->filter.empty()) {
        problem = "--invert-filter inverts --test-filter, which is not given";
        read = OptionsRead::kWrong;
    }
    if (read == OptionsRead::kWrong) {
        // Only kWrong is written to err; kStopped has already printed the usage on out.
        err << "menuhost validate: " << problem << "\n";
    }
    return read;
}

// The plug-in name and screen LIBRARY runs as, from the game folder's menuhost.ini.
int FindScreen(const fs::path& game, const Options& o, std::string* screen, std::string* plugin,
               std::string* error) {
    // Returns 1 with the screen name and the whole Plugin= text, or 0 with *error.
    IniFile ini;
    const fs::path settings = game / "menuhost.ini";
    const IniResult r = ParseIniFile(settings.string().c_str(), &ini);
    if (!r.ok) {
        *error = r.message.empty() ? settings.string() + " cannot be read" : r.message;
        return 0;
    }
    // Case and the last extension are ignored: library "out/Menu.dll" has stem "menu", which a
    // plug-in name with stem "Menu" or "menu" matches.
    const std::string stem = Lower(fs::path(o.library).stem().string());
    std::string names;
    for (const IniSection& s : ini.sections) {
        if (!StartsWith(s.name, "Screen ")) {
            continue;
        }
        // A section "Screen X" gives screen "X" once the seven characters of "Screen " are
        // dropped. Each such name joins the list in the error message, whether or not it has a
        // Plugin= entry.
        const std::string name(s.name.substr(7));
        names += (names.empty() ? "" : ", ") + name;
        const IniEntry* entry = s.Find("Plugin");
        if (entry == nullptr) {
            continue;
        }
        // The name compared is the last piece SplitPluginPath gives, or the whole Plugin= text
        // when it gives none; *plugin keeps the whole text.
        const std::vector<std::string> parts = SplitPluginPath(entry->text);
        const std::string pluginName = parts.empty() ? entry->text : parts.back();
        // Without --as the plug-in's stem must match the library's; with --as only the screen name
        // counts, compared case-insensitively. The first section that matches wins.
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

// A seed nobody chose: the system's random device mixed with the clock (a device that always
// answers the same still gives a new seed each run).
uint32_t RandomSeed() {
    std::random_device device;
    const auto now =
        static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    // The 64-bit clock count is folded to 32 bits by XOR of its two halves, then mixed with the
    // device's word.
    return device() ^ static_cast<uint32_t>(now ^ (now >> 32));
}

// Every option that can be wrong, checked before anything runs: empty when all are right.
std::string CheckOptions(const Options& o, const fs::path& source, std::regex* filter) {
    std::error_code ec;
    // The checks run in order and the first failure is returned; passing ec keeps the filesystem
    // calls from throwing.
    if (!fs::is_regular_file(o.library, ec)) {
        return o.library + (fs::exists(o.library, ec) ? " is not a file" : ": no such file");
    }
    if (!fs::is_directory(source, ec)) {
        return "the game folder " + source.string() +
               (fs::exists(source, ec) ? " is not a folder" : ": no such folder");
    }
    try {
        *filter = std::regex(o.filter.empty() ? std::string(".") : o.filter);
    } catch (const std::regex_error& e) {
        return "--test-filter " + o.filter + " is not a regular expression: " + e.what();
    }
    // A --scratch folder that does not exist yet passes here; only an existing path that is not a
    // folder is refused.
    if (!o.scratch.empty() && fs::exists(o.scratch, ec) && !fs::is_directory(o.scratch, ec)) {
        return "--scratch " + o.scratch + " is not a folder";
    }
    // The two report paths are compared after being made absolute and lexically normalized, so
    // "r.xml" and "./r.xml" count as one file.
    if (!o.junit.empty() && !o.json.empty() &&
        fs::absolute(o.junit, ec).lexically_normal() ==
            fs::absolute(o.json, ec).lexically_normal()) {
        return "--junit and --json name the same file " + o.json + "; give each its own";
    }
    std::string error;
    for (const auto& [option, file] :
         {std::pair<const char*, const std::string&>{"--junit", o.junit},
          std::pair<const char*, const std::string&>{"--json", o.json}}) {
        // CanWriteReport answers 0 with *error for a path it refuses; the JUnit path is tried
        // before the JSON one.
        if (!file.empty() && CanWriteReport(file, option, &error) == 0) {
            return error;
        }
    }
    return std::string();
}

} // namespace

int RunValidate(const std::vector<std::string>& args, const ValidateSetup& setup, std::ostream& out,
                std::ostream& err) {
    Options o;
    // kStopped means --help has printed the usage; kWrong has already been written to err.
    switch (Parse(args, &o, out, err)) {
    case OptionsRead::kStopped:
        return kExitOk;
    case OptionsRead::kWrong:
        return kExitBadInput;
    case OptionsRead::kAll:
        break;
    }
    const std::vector<ValidateCheck>& checks = ValidateChecks();
    // --list is answered before any file is looked at, so it needs no library; each line pads the
    // name to 22 columns and then shows, say, "strictness  5+".
    if (o.list) {
        for (const ValidateCheck& c : checks) {
            out << Format("%-22s strictness %2d+  %s\n", c.name, c.strictness, c.what);
        }
        return kExitOk;
    }
    // Every set-up error leaves this way: one line on err, prefixed with the command, and the
    // bad-input status.
    auto refuse = [&](const std::string& message) {
        err << "menuhost validate: " << message << "\n";
        return kExitBadInput;
    };
    // A child runs one check body or one replay's try and skips the library inspection that the
    // parent performs.
    const bool child = !o.runCheck.empty() || !o.runSteps.empty();
    std::error_code ec;
    const fs::path library = fs::absolute(o.library, ec);
    // Children report through the platform's child channel rather than through out.
    auto childWrite = [](const std::string& line) {
        platform::ChildWrite(1, line.data(), line.size());
    };
    // --inspect returns before CheckOptions and FindScreen, so this child needs no game folder.
    if (o.inspect) {
        // The child that loads the library for its parent, which has checked the options.
        InspectLibraryBody(library, childWrite);
        return kExitOk;
    }
    // --game, which is passed to a child, wins over --data, which wins over the bundled sample
    // game.
    const fs::path source = !o.game.empty()   ? fs::path(o.game)
                            : !o.data.empty() ? fs::path(o.data)
                                              : setup.sampleGame;
    std::regex filter;
    if (const std::string problem = CheckOptions(o, source, &filter); !problem.empty()) {
        return refuse(problem);
    }

    ValidatePlan plan;
    plan.game = source;
    plan.base.pluginDirs = setup.pluginDirs;
    plan.strictness = o.strictness;
    plan.budget = o.budget;
    plan.inProcess = o.inProcess;
    plan.reduceSeconds = o.reduceTime;
    plan.seed = o.seed;
    if (!child) {
        // What the library is comes first: a file that is no library is said to be that, with or
        // without --as.
        plan.childArguments = {"validate", library.string()};
        plan.library = InspectLibrary(plan, library);
        if (!plan.library.unloadable.empty()) {
            return refuse(o.library + " is not a loadable library: " + plan.library.unloadable);
        }
    }
    std::string screen;
    std::string plugin;
    std::string error;
    if (FindScreen(source, o, &screen, &plugin, &error) == 0) {
        return refuse(error);
    }
    // Keyed by the Plugin= text exactly as menuhost.ini gives it, with the library's absolute path
    // as the value.
    plan.base.pluginFiles[plugin] = library;
    plan.screen = screen;

    // The child of one check or of a replay's try (Windows re-runs the program): its body,
    // reported on stdout.
    if (!o.runSteps.empty()) {
        // --run-steps is tested before --run-check, so when both are given only the steps run.
        std::vector<std::string> steps;
        if (ReadStepsFile(o.runSteps, &steps, &error) == 0) {
            return refuse(error);
        }
        RunStepsBody(steps, source, plan, childWrite);
        return kExitOk;
    }
    if (!o.runCheck.empty()) {
        // The check is found by exact name among all checks, whatever the strictness or the
        // filter.
        for (const ValidateCheck& c : checks) {
            if (o.runCheck == c.name) {
                RunCheckBody(c, source, plan, childWrite);
                return kExitOk;
            }
        }
        return refuse("no check named " + o.runCheck);
    }

    for (const ValidateCheck& c : checks) {
        // Comparing the match with invertFilter keeps matching checks when it is false and
        // non-matching ones when it is true: with filter "save", a check named "save_load" runs
        // only without --invert-filter.
        if (c.strictness <= o.strictness && std::regex_search(c.name, filter) != o.invertFilter) {
            plan.checks.push_back(&c);
        }
    }
    if (plan.checks.empty()) {
        return refuse("no check at strictness " + std::to_string(o.strictness) +
                      (o.filter.empty() ? std::string()
                                        : (o.invertFilter ? " is left by --invert-filter "
                                                          : " matches --test-filter ") +
                                              o.filter) +
                      "; see menuhost validate --list");
    }
    // A library the checks cannot run on: exports says why, whatever the filter chose, and the
    // checks that need it are skipped.
    if (!plan.library.WhyNotRunnable().empty() &&
        std::none_of(plan.checks.begin(), plan.checks.end(),
                     [](const ValidateCheck* c) { return !c->needsExports; })) {
        // This runs only when every chosen check needs exports; the first check that does not is
        // put at the front, and nothing is added when there is none.
        for (const ValidateCheck& c : checks) {
            if (!c.needsExports) {
                plan.checks.insert(plan.checks.begin(), &c);
                break;
            }
        }
    }
    // Called with ec, temp_directory_path gives an empty path on failure, which the next test
    // catches.
    fs::path parent = o.scratch.empty() ? fs::temp_directory_path(ec) : fs::path(o.scratch);
    if (parent.empty()) {
        return refuse("the system has no temp folder; give one with --scratch DIR");
    }
    plan.scratch = fs::absolute(parent, ec);
    // An unseeded single round keeps the fixed order; --random, or several rounds without --seed,
    // get one chosen seed that the rounds count up from.
    if (o.random || (o.repeat > 1 && !o.seed)) {
        plan.seed = RandomSeed();
    }
    // On Windows a check's child is this program again, told which check and which folder.
    plan.childArguments = {
        "validate", "--as", screen, "--strictness", std::to_string(o.strictness), library.string()};

    const RunInfo info{plugin, library, o.data, o.repeat};
    // With onlyFailed set, the text report prints only the checks that failed.
    TextReport report(out, o.onlyFailed);
    report.Start(plan, info);
    std::vector<CheckOutcome> outcomes;
    // The first seed is kept so that each round can derive its own and the reports written after
    // the last round can show the first.
    const std::optional<uint32_t> firstSeed = plan.seed;
    for (int round = 1; round <= o.repeat; ++round) {
        plan.round = round;
        if (firstSeed) {
            // Round r uses the first seed plus r - 1, wrapping at 32 bits: a first seed of
            // 4294967295 gives 0 in round 2.
            plan.seed = static_cast<uint32_t>(*firstSeed + static_cast<uint32_t>(round - 1));
        }
        if (o.repeat > 1) {
            report.Round(plan, info);
        }
        // Each outcome is reported as its check ends, through the callback, and is also gathered
        // for the summary and the report files.
        ValidateRun run = RunChecks(plan, [&](const CheckOutcome& c) { report.Outcome(c, info); });
        if (!run.error.empty()) {
            // A run error ends the command at once with the bad-input status; no summary or report
            // file is written for the earlier rounds.
            return refuse(run.error);
        }
        outcomes.insert(outcomes.end(), run.outcomes.begin(), run.outcomes.end());
    }
    // Restored so the JSON report, which reads the plan, gives the first seed rather than the last
    // round's.
    plan.seed = firstSeed;
    report.Finish(outcomes, info);
    // The JUnit file is written first; if it fails, the JSON file is not written.
    if (!o.junit.empty() && WriteJunitReport(o.junit, info, outcomes, &error) == 0) {
        return refuse(error);
    }
    if (!o.json.empty() && WriteJsonReport(o.json, plan, info, outcomes, &error) == 0) {
        return refuse(error);
    }
    // The breach status comes from RunStatus over the outcomes of every round; any non-zero answer
    // selects it.
    return RunStatus(outcomes) != 0 ? kExitBreach : kExitOk;
}

} // namespace host
