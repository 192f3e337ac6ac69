// menuhost validate through the program, as a plug-in author runs it (under Wine the program and
// every child of a check are menuhost.exe): one case for each outcome a check can come to, and a
// breach deep inside a sweep whose reduced replay, run as a menuhost script, shows it again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/host/run_program.h"

namespace {

namespace fs = std::filesystem;

// An empty folder of the test's own, removed at the end.
class WorkFolder {
public:
    explicit WorkFolder(const std::string& name)
        : root_(fs::path(MENU_TEST_WORK_DIR) / ("validate-" + name)) {
        std::error_code ec;
        fs::remove_all(root_, ec);
        fs::create_directories(root_ / "scratch", ec);
    }
    ~WorkFolder() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path operator/(const std::string& name) const { return root_ / name; }

private:
    fs::path root_;
};

struct Program {
    Ending ending;
    std::string out; // line ends as on Linux
    std::string err;
};

std::string WithoutCarriageReturns(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

Program Menuhost(const WorkFolder& work, const std::vector<std::string>& arguments) {
    Program p;
    p.ending = RunProgram(MENUHOST_PROGRAM, arguments, work / "out.txt", work / "err.txt");
    p.out = WithoutCarriageReturns(ReadAll(work / "out.txt"));
    p.err = WithoutCarriageReturns(ReadAll(work / "err.txt"));
    return p;
}

struct OutcomeCase {
    const char* name;
    const char* library;
    std::vector<std::string> arguments;
    unsigned long status;
    const char* says;    // the check's lines in the text report (a regular expression)
    const char* counted; // in the summary
    const char* outcome; // in the JSON report
};

void PrintTo(const OutcomeCase& c, std::ostream* os) {
    *os << c.name;
}

class ValidateOutcome : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(ValidateOutcome, IsReportedWithItsReasonCountedAndInTheJsonReport) {
    const OutcomeCase& c = GetParam();
    const WorkFolder work(c.name);
    std::vector<std::string> arguments = {"validate", "--scratch", (work / "scratch").string(),
                                          "--json", (work / "report.json").string()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    arguments.push_back(c.library);
    const Program p = Menuhost(work, arguments);
    SCOPED_TRACE(p.out + p.err);
    EXPECT_FALSE(p.ending.signaled);
    EXPECT_EQ(p.ending.code, c.status);
    EXPECT_TRUE(std::regex_search(p.out, std::regex(c.says))) << c.says;
    EXPECT_NE(p.out.find(c.counted), std::string::npos) << c.counted;
    const std::string json = ReadAll(work / "report.json");
    EXPECT_NE(json.find(std::string("\"outcome\": \"") + c.outcome + "\""), std::string::npos)
        << json;
    EXPECT_TRUE(fs::is_empty(work / "scratch")) << "every scratch copy is removed";
}

#define BUDGET VALIDATE_BUDGET_SECONDS

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ValidateOutcome,
    ::testing::Values(
        OutcomeCase{"Passed",
                    PORTICO_PLUGIN,
                    {"--strictness", "1", "--test-filter", "^exports$"},
                    0,
                    "\n  passed     exports \\([0-9.e-]+ s\\)\n",
                    "1 check(s): 1 passed, 0 passed with notes, 0 skipped, 0 failed, 0 crashed, "
                    "0 timed out",
                    "passed"},
        // 40 blocks a visit and more: the sweep fails only the first 32 below strictness 6.
        OutcomeCase{"PassedWithNotes",
                    FAULTY_PAIR_PLUGIN,
                    {"--as", "Main", "--strictness", "4", "--test-filter", "^allocation-failure$"},
                    0,
                    "\n  passed     allocation-failure \\([^\n]*\\)\n +note: only the first 32 of "
                    "the [0-9]+ allocations of a visit failed in turn",
                    "1 check(s): 0 passed, 1 passed with notes,",
                    "passed with notes"},
        OutcomeCase{"Skipped",
                    FAULTY_PAIR_PLUGIN,
                    {"--as", "Main", "--strictness", "4", "--test-filter", "^file-failure$"},
                    0,
                    "\n  skipped    file-failure: a visit makes no file operation\n",
                    "0 passed with notes, 1 skipped, 0 failed",
                    "skipped"},
        OutcomeCase{"SkippedWithoutAnExport",
                    FAULTY_INIT_ONLY_PLUGIN,
                    {"--as", "Main", "--strictness", "1"},
                    1,
                    "\n  FAILED     exports: the library does not export ExitMenuCode by "
                    "name[^\n]*\n  skipped    init-exit: the library lacks an export it needs "
                    "\\(see exports\\)\n",
                    "4 check(s): 0 passed, 0 passed with notes, 3 skipped, 1 failed",
                    "skipped"},
        OutcomeCase{"Failed",
                    FAULTY_LEAK_PLUGIN,
                    {"--as", "Main", "--strictness", "1", "--test-filter", "^init-exit$"},
                    1,
                    "\n  FAILED     init-exit: [^\n]*\\[memory-free-at-release-tag\\]\n +replay: "
                    "load Main\n +\\(1 of 2 steps, reduced in [0-9]+ tries, [^\n]*\\)\n +run it: ",
                    "0 skipped, 1 failed, 0 crashed",
                    "failed"},
        // The run goes on after the crash, with the checks after it.
        OutcomeCase{"Crashed",
                    FAULTY_INPUT_PLUGIN,
                    {"--as", "Main", "--strictness", "4", "--test-filter",
                     "input-sweep|allocation-failure"},
                    1,
                    "\n  CRASHED    input-sweep: (crashed with [^\n]*|ended without finishing "
                    "[^\n]*) on input kind 1, code 7, flags 0x01\n +replay: load Main \\| event 1 "
                    "7 1\n([^\n]*\n)*  (passed|skipped) +allocation-failure",
                    "0 failed, 1 crashed, 0 timed out",
                    "crashed"},
        OutcomeCase{"TimedOut",
                    FAULTY_INPUT_PLUGIN,
                    {"--as", "Main", "--strictness", "2", "--test-filter", "^pages-and-commands$",
                     "--budget", BUDGET},
                    1,
                    "\n  TIMED OUT  pages-and-commands: did not return within " BUDGET
                    " s on Command\\(13\\)\n +replay: load Main[^\n]* \\| command 13\n +\\(not "
                    "reduced: each try would wait out the budget\\)\n",
                    "0 crashed, 1 timed out",
                    "timed out"}),
    [](const ::testing::TestParamInfo<OutcomeCase>& row) { return std::string(row.param.name); });

// The pair of events that makes faulty_pair leak, deep inside the input sweep: the validator
// prints the load and the pair as the replay, and those steps, as a menuhost script, show the
// breach again. (On POSIX the printed command itself is run too.)
TEST(ValidateReplay, TheReducedReplayOfABreachDeepInASweepRunsAsAScriptAndShowsIt) {
    const WorkFolder work("replay");
    const Program v =
        Menuhost(work, {"validate", "--scratch", (work / "scratch").string(), "--as", "Main",
                        "--test-filter", "^input-sweep$", FAULTY_PAIR_PLUGIN});
    ASSERT_EQ(v.ending.code, 1u) << v.out << v.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        v.out, m,
        std::regex("\n +replay: ([^\n]*)\n +\\(3 of ([0-9]+) steps, reduced in [0-9]+ tries[^\n]*"
                   "\\)\n +run it: ([^\n]*)\n")))
        << v.out;
    EXPECT_EQ(m[1].str(), "load Main | event 1 20 0 | event 1 25 0");
    EXPECT_GT(std::stoi(m[2].str()), 20) << "deep inside the sweep";
    const std::string command = m[3].str();

    const fs::path script = work / "replay.tour";
    {
        std::ofstream tour(script, std::ios::binary);
        tour << "load Main\nevent 1 20 0\nevent 1 25 0\n";
    }
    const Program replay =
        Menuhost(work, {"--quiet", "--copy-of", MENU_SAMPLE_GAME_DIR, "--scratch",
                        (work / "scratch").string(), "--plugins", MENU_TESTED_PLUGIN_DIR,
                        "--plugin", std::string("portico=") + FAULTY_PAIR_PLUGIN, script.string()});
    EXPECT_EQ(replay.ending.code, 1u);
    EXPECT_NE(replay.out.find("breach: tagged memory still live at ReleaseTag(PAIR): 1 block(s)"),
              std::string::npos)
        << replay.out << replay.err;

#if !defined(_WIN32)
    // The printed command, as a person pastes it into a shell (menuhost on the PATH).
    const std::string shell = "PATH='" + fs::path(MENUHOST_PROGRAM).parent_path().string() +
                              "':\"$PATH\"; " + command + " > '" + (work / "run.txt").string() +
                              "' 2>&1";
    const int status = std::system(shell.c_str());
    const std::string ran = ReadAll(work / "run.txt");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << command << "\n" << ran;
    EXPECT_NE(ran.find("BREACH tagged memory still live at ReleaseTag(PAIR)"), std::string::npos)
        << command << "\n"
        << ran;
#endif
}

} // namespace
