// menuhost validate in-process: each rule a faulty plug-in breaks fails the check that runs it,
// the JUnit report is well-formed with one test case a check, a missing export is named once,
// a seed gives the same reports again, and every option is checked before anything runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host/app/validate_command.h"
#include "host/ledger/contract_ledger.h"
#include "host/validate/checks.h"
#include "platform/platform.h"
#include "tests/host/game_folder.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// What one RunValidate call gave back: its exit status and everything it wrote to each stream, so
// tests can search the text.
struct Ran {
    int status;
    std::string out;
    std::string err;
};

// A Windows validator's children are the menuhost program, not this test: here the checks run
// in-process there (the crash isolation is tested through the program).
Ran Validate(std::vector<std::string> args) {
#if defined(_WIN32)
    // An empty list is left empty, so the row that gives no arguments at all still tests that
    // refusal and not an option on its own.
    if (!args.empty()) {
        args.insert(args.begin(), "--in-process");
    }
#endif
    // The data folder is the bundled sample game, and the plug-in folders are the folders holding
    // the two sample plug-ins.
    const ValidateSetup setup{
        MENU_SAMPLE_GAME_DIR,
        {fs::path(PORTICO_PLUGIN).parent_path(), fs::path(SORTIE_PLUGIN).parent_path()}};
    std::ostringstream out;
    std::ostringstream err;
    // Writing to string streams rather than the console lets each test read both outputs as plain
    // text.
    const int status = RunValidate(args, setup, out, err);
    return {status, out.str(), err.str()};
}

// The faulty_rules plug-in, loaded first by the test with one fault selected: the validator's
// children load the same instance.
class SelectedFault {
public:
    // Opens the faulty_rules library and, if it exports SelectFault, passes it the id; if the
    // library does not open or lacks the export, nothing is selected, and Ready reports only
    // whether the library opened.
    explicit SelectedFault(const std::string& id) {
        library_ = platform::LibraryOpen(FAULTY_RULES_PLUGIN);
        auto select = reinterpret_cast<void (*)(const char*)>(
            library_ != nullptr ? platform::LibrarySymbol(library_, "SelectFault") : nullptr);
        if (select != nullptr) {
            select(id.c_str());
        }
    }
    // The handle is closed when the object goes out of scope, so the selection lasts exactly as
    // long as the test that made it.
    ~SelectedFault() { platform::LibraryClose(library_); }
    bool Ready() const { return library_ != nullptr; }

private:
    // The library handle, null when the open failed.
    void* library_;
};

// An empty folder for the scratch copies, inside a game folder removed at the end.
fs::path EmptyFolder(const GameFolder& g) {
    // Made inside the game folder so it goes when that folder is removed; create_directories does
    // not fail when the folder already exists.
    const fs::path dir = g.Path("validate-scratch");
    fs::create_directories(dir);
    return dir;
}

// One instance for each contract rule id, from ContractRules in its order.
class ValidateRuleTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ValidateRuleTest, TheBrokenRuleFailsItsCheck) {
    const std::string& id = GetParam();
    SelectedFault fault(id);
    ASSERT_TRUE(fault.Ready()) << platform::LibraryError();
    GameFolder scratch;
    // Only init-exit at strictness 1 runs, with the screen named, so the failure seen can only
    // come from the rule selected.
    const Ran r = Validate({"--as", "Main", "--strictness", "1", "--test-filter", "^init-exit$",
                            "--scratch", EmptyFolder(scratch).string(), FAULTY_RULES_PLUGIN});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("FAILED     init-exit: "), std::string::npos) << r.out;
    // The rule id in brackets ties the failure to the one rule broken.
    EXPECT_NE(r.out.find("[" + id + "]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("replay: load Main"), std::string::npos) << r.out;
}

// Rule ids in ContractRules order, one test instance each.
std::vector<std::string> RuleIds() {
    std::vector<std::string> ids;
    for (const ContractRule& rule : ContractRules()) {
        ids.push_back(rule.id);
    }
    return ids;
}

// Test names may hold only letters, digits and underscores, so each '-' becomes '_':
// "label-destroyed" gives "label_destroyed"; other characters are left as they are.
INSTANTIATE_TEST_SUITE_P(Rules, ValidateRuleTest, ::testing::ValuesIn(RuleIds()),
                         [](const ::testing::TestParamInfo<std::string>& row) {
                             std::string name = row.param;
                             for (char& c : name) {
                                 c = c == '-' ? '_' : c;
                             }
                             return name;
                         });

TEST(ValidateTest, AFaultlessPluginPassesEveryCheckInProcessToo) {
    // With an empty id the test expects every check to pass, as a plug-in with nothing broken.
    SelectedFault none("");
    ASSERT_TRUE(none.Ready());
    GameFolder scratch;
    const fs::path work = EmptyFolder(scratch);
    // Options in the --name=value form, with --in-process given explicitly, at strictness 3, where
    // the summary must count six checks.
    const Ran r = Validate({"--as=Main", "--strictness=3", "--in-process", "--scratch",
                            work.string(), FAULTY_RULES_PLUGIN});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("6 check(s): 6 passed, 0 passed with notes, 0 skipped, 0 failed, 0 "
                         "crashed, 0 timed out"),
              std::string::npos)
        << r.out;
    // Each check's scratch copy must be gone after the run.
    EXPECT_TRUE(fs::is_empty(work)) << "scratch copies are removed";
}

// A small XML well-formedness check: balanced elements, quoted attributes, known entities, no
// raw '<' or '&' in text. Returns the names of the elements in order, or a problem.
bool WellFormed(const std::string& xml, std::vector<std::string>* elements, std::string* why) {
    // The names of the elements opened and not yet closed, innermost last.
    std::vector<std::string> open;
    // A text starting with an XML declaration is scanned from just after its "?>".
    size_t i = xml.rfind("<?xml", 0) == 0 ? xml.find("?>") + 2 : 0;
    // True when one of the five predefined entities begins at the given index; character
    // references such as "&#38;" are not accepted.
    auto entityAt = [&](size_t at) {
        for (const char* e : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"}) {
            if (xml.compare(at, std::strlen(e), e) == 0) {
                return true;
            }
        }
        return false;
    };
    // Text characters are passed one at a time; an '&' must start an entity, and a '<' starts a
    // tag.
    while (i < xml.size()) {
        if (xml[i] == '&' && !entityAt(i)) {
            *why = "a bare & at " + std::to_string(i);
            return false;
        }
        if (xml[i] != '<') {
            i++;
            continue;
        }
        // A tag name is the run of letters and digits after "<" or "</", so "<testcase" gives
        // "testcase", while "<!" or "<?" give an empty name and are reported as a bare '<'.
        const bool closing = xml.compare(i, 2, "</") == 0;
        size_t j = i + (closing ? 2 : 1);
        std::string name;
        while (j < xml.size() && (std::isalnum(static_cast<unsigned char>(xml[j])) != 0)) {
            name += xml[j++];
        }
        if (name.empty()) {
            *why = "a bare < at " + std::to_string(i);
            return false;
        }
        bool selfClosing = false;
        // Reads up to the tag's '>', skipping a quoted value whole so a '>' or '/' inside quotes
        // is not taken as the tag's; a '/' outside quotes marks the tag self-closing, as in
        // <property name="seed" value="7"/>.
        while (j < xml.size() && xml[j] != '>') {
            if (xml[j] == '"') {
                const size_t end = xml.find('"', j + 1);
                for (size_t k = j + 1; k < end; ++k) {
                    // Inside a quoted value a raw '<' or a bare '&' is refused, so escaping in
                    // attributes is checked too.
                    if (xml[k] == '<' || (xml[k] == '&' && !entityAt(k))) {
                        *why = "an unescaped attribute at " + std::to_string(k);
                        return false;
                    }
                }
                j = end;
            } else if (xml[j] == '/') {
                selfClosing = true;
            }
            j++;
        }
        if (closing) {
            // A closing tag must match the innermost open element, so <a><b></a> is refused.
            if (open.empty() || open.back() != name) {
                *why = "</" + name + "> closes nothing open";
                return false;
            }
            open.pop_back();
        } else {
            // Every opening and self-closing element is recorded in order and closing tags are
            // not, so the test can count element names in it.
            elements->push_back(name);
            if (!selfClosing) {
                open.push_back(name);
            }
        }
        i = j + 1;
    }
    // Reaching the end with an element still open is a problem too.
    if (!open.empty()) {
        *why = "<" + open.back() + "> is never closed";
        return false;
    }
    return true;
}

TEST(ValidateTest, TheJunitReportIsWellFormedWithOneTestCaseACheck) {
    // The label's text comes back quoted in the failure: quotes to escape.
    SelectedFault fault("label-destroyed");
    ASSERT_TRUE(fault.Ready());
    GameFolder scratch;
    const fs::path report = scratch.Path("report.xml");
    const Ran r =
        Validate({"--as", "Main", "--strictness", "2", "--junit", report.string(), "--scratch",
                  EmptyFolder(scratch).string(), "--only-failed", FAULTY_RULES_PLUGIN});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.out.find("passed  "), std::string::npos) << "--only-failed: " << r.out;
    std::ifstream in(report, std::ios::binary);
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> elements;
    std::string why;
    ASSERT_TRUE(WellFormed(xml, &elements, &why)) << why << "\n" << xml;
    // The expected number of test cases is the number of checks at strictness 2 or lower, counted
    // from ValidateChecks, so the test follows the check list as it changes.
    size_t checksAt2 = 0;
    for (const ValidateCheck& c : ValidateChecks()) {
        checksAt2 += c.strictness <= 2 ? 1 : 0;
    }
    EXPECT_EQ(std::count(elements.begin(), elements.end(), "testcase"),
              static_cast<std::ptrdiff_t>(checksAt2))
        << xml;
    EXPECT_GE(std::count(elements.begin(), elements.end(), "failure"), 1) << xml;
    // The quotes around the label's text must come back escaped as entities.
    EXPECT_NE(xml.find("&quot;left behind&quot;"), std::string::npos) << xml;
    // No temporary file must be left beside the report.
    EXPECT_FALSE(fs::exists(report.string() + ".tmp"));
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Counts occurrences, overlapping ones too, since each search resumes one past the last find: "aa"
// occurs 3 times in "aaaa".
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        n++;
    }
    return n;
}

// Every option is checked before the first check runs: nothing runs, nothing is written, and
// the one line says what is wrong.
TEST(ValidateTest, RefusesWhatItCannotRun) {
    GameFolder scratch;
    const std::string s = scratch.Root().string();
    // A plain text file with a library's name: it is refused as a library and, given to --scratch,
    // as a folder.
    const std::string notLibrary = s + "/not-a-library.so";
    scratch.Write("not-a-library.so", "plain text, no library\n");
    const struct {
        std::vector<std::string> args;
        std::string says;
    } rows[] = {
        {{"--strictness", "0", PORTICO_PLUGIN}, "--strictness takes a number from 1 to 10"},
        {{"--strictness=11", PORTICO_PLUGIN}, "--strictness takes a number from 1 to 10"},
        {{"--frobnicate", PORTICO_PLUGIN}, "unknown option --frobnicate"},
        {{}, "which library?"},
        {{PORTICO_PLUGIN, SORTIE_PLUGIN}, "one library at most"},
        {{"--test-filter", "(", PORTICO_PLUGIN}, "is not a regular expression"},
        {{"--test-filter", "nothing-matches", PORTICO_PLUGIN}, "no check at strictness 5 matches"},
        {{"--test-filter", ".", "--invert-filter", PORTICO_PLUGIN},
         "no check at strictness 5 is left by --invert-filter"},
        {{"--invert-filter", PORTICO_PLUGIN}, "--invert-filter inverts --test-filter"},
        {{"--scratch", s, FAULTY_RULES_PLUGIN}, "name the screen to load it as with --as SCREEN"},
        {{"--as", "Nowhere", PORTICO_PLUGIN}, "no screen named Nowhere"},
        {{"--data", s + "/none", PORTICO_PLUGIN}, "no such folder"},
        {{s + "/none.so"}, "none.so: no such file"},
        {{notLibrary}, "not-a-library.so is not a loadable library: "},
        {{"--as", "Main", notLibrary}, "not-a-library.so is not a loadable library: "},
        {{"--junit", s + "/no/such/dir/r.xml", PORTICO_PLUGIN},
         "--junit " + s + "/no/such/dir/r.xml: no such folder"},
        {{"--json", s + "/none/r.json", PORTICO_PLUGIN}, "/none/r.json: no such folder"},
        {{"--json", s, PORTICO_PLUGIN}, "is a folder; give a file name"},
        {{"--json", s + "/r", "--junit", s + "/r", PORTICO_PLUGIN}, "name the same file"},
        {{"--scratch", notLibrary, PORTICO_PLUGIN}, "--scratch " + notLibrary + " is not a folder"},
        {{"--seed", "-1", PORTICO_PLUGIN}, "--seed takes a number from 0 to 4294967295"},
        {{"--seed=4294967296", PORTICO_PLUGIN}, "--seed takes a number from 0 to 4294967295"},
        {{"--seed=3", "--random", PORTICO_PLUGIN}, "--seed and --random exclude each other"},
        {{"--repeat", "0", PORTICO_PLUGIN}, "--repeat takes a number from 1 to"},
        {{"--reduce-time", "-1", PORTICO_PLUGIN}, "--reduce-time takes seconds (0 or more)"},
    };
    for (const auto& row : rows) {
        const Ran r = Validate(row.args);
        // Status 2 for a refused command line, set apart from status 1 for checks that failed.
        EXPECT_EQ(r.status, 2) << row.says << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find(row.says), std::string::npos) << r.err;
        // No summary line, so no check ran.
        EXPECT_EQ(r.out.find("check(s):"), std::string::npos) << "nothing ran: " << r.out;
        // Exactly one newline in the error output: one line, no more.
        EXPECT_EQ(Count(r.err, "\n"), 1u) << "one line: " << r.err;
    }
    std::vector<std::string> left;
    // Every name under the scratch root, so the test can see that no report or temporary file was
    // written by the refused rows.
    for (const auto& entry : fs::recursive_directory_iterator(scratch.Root())) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(std::count(left.begin(), left.end(), "r.json") +
                  std::count(left.begin(), left.end(), "r.tmp"),
              0)
        << "nothing written";
}

// A library without ExitMenuCode: exports names it, once; every check that needs it is skipped
// with that reason, not failed again, whatever the filter chose.
TEST(ValidateTest, AMissingExportIsNamedOnceAndTheChecksThatNeedItAreSkipped) {
    GameFolder scratch;
    const std::string work = EmptyFolder(scratch).string();
    const Ran all =
        Validate({"--as", "Main", "--strictness", "2", "--scratch", work, FAULTY_INIT_ONLY_PLUGIN});
    EXPECT_EQ(all.status, 1) << all.out << all.err;
    // The export's name appears once in all the output, in the exports check alone.
    EXPECT_EQ(Count(all.out, "ExitMenuCode"), 1u) << all.out;
    EXPECT_NE(all.out.find("FAILED     exports: the library does not export ExitMenuCode by name"),
              std::string::npos)
        << all.out;
    // Every check that needs exports at strictness 2 or lower must show as skipped with the reason
    // that points to the exports check.
    for (const ValidateCheck& c : ValidateChecks()) {
        if (c.needsExports && c.strictness <= 2) {
            EXPECT_NE(all.out.find(std::string("skipped    ") + c.name +
                                   ": the library lacks an export it needs (see exports)\n"),
                      std::string::npos)
                << c.name << "\n"
                << all.out;
        }
    }
    // Of the six checks at strictness 2, exports fails and the other five are skipped.
    EXPECT_NE(all.out.find("6 check(s): 0 passed, 0 passed with notes, 5 skipped, 1 failed, 0 "
                           "crashed, 0 timed out"),
              std::string::npos)
        << all.out;

    // With the filter naming only input-sweep, the summary still counts two checks, one failed and
    // one skipped, and the export is still named only once.
    const Ran one = Validate({"--as", "Main", "--strictness", "2", "--test-filter", "input-sweep",
                              "--scratch", work, FAULTY_INIT_ONLY_PLUGIN});
    EXPECT_EQ(one.status, 1) << one.out << one.err;
    EXPECT_EQ(Count(one.out, "ExitMenuCode"), 1u) << one.out;
    EXPECT_NE(one.out.find("2 check(s): 0 passed, 0 passed with notes, 1 skipped, 1 failed"),
              std::string::npos)
        << one.out;
}

// The text, JSON and JUnit reports of a run, with every time made "#" (times are the only thing
// that may differ between two runs of one seed).
struct Reports {
    Ran ran;
    std::string json;
    std::string junit;
};

std::string WithoutTimes(const std::string& text) {
    // Three forms of time: a number with " s" after "(" or ", " in the text output, the JSON
    // "seconds" value, and the JUnit time attribute; each match, prefix included, becomes "#", so
    // "(0.25 s" becomes "#".
    static const std::regex times(R"((\(|, )[0-9.e+-]+ s\b|"seconds": [0-9.e+-]+|time="[0-9.]+")");
    return std::regex_replace(text, times, "#");
}

Reports RunWithReports(std::vector<std::string> args, const GameFolder& folder,
                       const std::string& name) {
    // The report names come from the run's name, so several runs can share one folder without
    // overwriting each other.
    const std::string json = folder.Path(name + ".json").string();
    const std::string junit = folder.Path(name + ".xml").string();
    // Appended after the caller's arguments, so the library comes last in every run.
    args.insert(args.end(), {"--json", json, "--junit", junit, FAULTY_RULES_PLUGIN});
    Reports r{Validate(args), ReadFile(json), ReadFile(junit)};
    // With the times replaced, two runs can be compared whole.
    r.ran.out = WithoutTimes(r.ran.out);
    r.json = WithoutTimes(r.json);
    r.junit = WithoutTimes(r.junit);
    return r;
}

// The full replay of the one check the JSON report holds.
std::string FullReplay(const std::string& json) {
    // From the "replay" key up to the first ']' after it, without that bracket; empty when the
    // report holds no replay.
    const size_t at = json.find("\"replay\": [");
    return at == std::string::npos ? std::string() : json.substr(at, json.find(']', at) - at);
}

TEST(ValidateTest, TheSameSeedGivesTheSameReportsAndAnotherSeedAnotherOrder) {
    // A block left at every leave: the sweep fails at its first fresh screen, after events of
    // the order the seed makes.
    SelectedFault fault("memory-free-at-release-tag");
    ASSERT_TRUE(fault.Ready());
    GameFolder folder;
    const std::vector<std::string> args = {
        "--as",          "Main",          "--strictness", "3",
        "--test-filter", "^input-sweep$", "--scratch",    EmptyFolder(folder).string()};
    // Each seeded run adds --seed to the same arguments and writes its own named pair of reports.
    auto seeded = [&](const char* seed, const std::string& name) {
        std::vector<std::string> a = args;
        a.insert(a.end(), {"--seed", seed});
        return RunWithReports(a, folder, name);
    };
    const Reports first = seeded("7", "first");
    const Reports again = seeded("7", "again");
    EXPECT_EQ(first.ran.status, 1) << first.ran.out << first.ran.err;
    // The seed shows in all three reports: the text summary, the JSON field and a JUnit property.
    EXPECT_NE(first.ran.out.find(", seed 7\n"), std::string::npos) << first.ran.out;
    EXPECT_NE(first.json.find("\"seed\": 7,"), std::string::npos) << first.json;
    EXPECT_NE(first.junit.find("<property name=\"seed\" value=\"7\"/>"), std::string::npos)
        << first.junit;
    // Same seed, same reports, once the times are removed.
    EXPECT_EQ(first.ran.out, again.ran.out);
    EXPECT_EQ(first.json, again.json);
    EXPECT_EQ(first.junit, again.junit);

    const std::string replay = FullReplay(first.json);
    // More than 20 events, so two orders are unlikely to match by chance.
    EXPECT_GT(Count(replay, "event "), 20u) << replay;
    EXPECT_NE(FullReplay(seeded("8", "other").json), replay) << "another seed, another order";
    // Without --seed the events come in a fixed order, which must differ from seed 7's.
    EXPECT_NE(FullReplay(RunWithReports(args, folder, "fixed").json), replay)
        << "the fixed order differs";

    // A seed chosen at random is printed, and given back it makes the same run.
    std::vector<std::string> random = args;
    random.push_back("--random");
    const Reports chosen = RunWithReports(random, folder, "random");
    std::smatch m;
    // The seed --random chose is read back from the summary and given to a new run, which must
    // repeat it exactly.
    ASSERT_TRUE(std::regex_search(chosen.ran.out, m, std::regex(", seed ([0-9]+)\n")))
        << chosen.ran.out;
    const Reports replayed = seeded(m[1].str().c_str(), "replayed");
    EXPECT_EQ(replayed.ran.out, chosen.ran.out);
    EXPECT_EQ(replayed.json, chosen.json);
}

TEST(ValidateTest, RepeatRunsTheWholeSetWithTheNextSeedEachTime) {
    SelectedFault none("");
    ASSERT_TRUE(none.Ready());
    GameFolder folder;
    // Three rounds from seed 4294967295, the largest the range allows: the next seeds wrap to 0
    // and then 1; two checks over three rounds make six.
    const Reports r = RunWithReports({"--as", "Main", "--strictness", "1", "--test-filter",
                                      "^(exports|init-exit)$", "--repeat", "3", "--seed",
                                      "4294967295", "--scratch", EmptyFolder(folder).string()},
                                     folder, "repeat");
    EXPECT_EQ(r.ran.status, 0) << r.ran.out << r.ran.err;
    EXPECT_NE(r.ran.out.find(", 3 rounds from seed 4294967295\n"), std::string::npos) << r.ran.out;
    for (const char* round :
         {"round 1 of 3, seed 4294967295\n", "round 2 of 3, seed 0\n", "round 3 of 3, seed 1\n"}) {
        EXPECT_NE(r.ran.out.find(round), std::string::npos) << round << r.ran.out;
    }
    EXPECT_NE(r.ran.out.find("6 check(s) in 3 rounds: 6 passed,"), std::string::npos) << r.ran.out;
    // Each round has its own entries: init-exit three times in the JSON and one JUnit test suite a
    // round.
    EXPECT_EQ(Count(r.json, "\"name\": \"init-exit\""), 3u) << r.json;
    // The round and its seed sit on consecutive lines of one JSON entry, with this indentation.
    EXPECT_NE(r.json.find("\"round\": 3,\n      \"seed\": 1,"), std::string::npos) << r.json;
    EXPECT_EQ(Count(r.junit, "<testsuite "), 3u) << r.junit;
}

// Each check runs on a copy of --data; what is wrong with the folder is said of the folder given.
TEST(ValidateTest, AGameFolderThatDoesNotOpenIsNamedAsGivenNotAsItsCopy) {
    GameFolder game;
    GameFolder scratch;
    const fs::path work = EmptyFolder(scratch);
    // Removing a menu file the game folder holds keeps it from opening, so init-exit fails on the
    // copy.
    fs::remove(game.Path("menus/single.ini"));
    const Ran r = Validate({"--strictness", "1", "--test-filter", "^init-exit$", "--data",
                            game.Root().string(), "--scratch", work.string(), PORTICO_PLUGIN});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("FAILED     init-exit: the game folder does not open: "),
              std::string::npos)
        << r.out;
    // The message must name the folder given with --data and never the scratch copy.
    EXPECT_NE(r.out.find(game.Root().string()), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(work.string()), std::string::npos) << "no scratch copy named: " << r.out;
}

TEST(ValidateTest, InvertFilterRunsTheChecksTheFilterDoesNotMatch) {
    GameFolder folder;
    const Ran r =
        Validate({"--strictness", "1", "--test-filter", "^(exports|cycles)$", "--invert-filter",
                  "--scratch", EmptyFolder(folder).string(), PORTICO_PLUGIN});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("passed     init-exit"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("passed     session-rules"), std::string::npos) << r.out;
    // The excluded checks are not mentioned anywhere, not even as skipped.
    EXPECT_EQ(r.out.find("exports"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("cycles"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("2 check(s): 2 passed"), std::string::npos) << r.out;
}

} // namespace
} // namespace host
