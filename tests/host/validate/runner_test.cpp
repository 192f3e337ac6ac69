// The validator's runner, read through the outcomes it returns (no printed text): each check's
// verdict, what broke with its rule, the steps that replay it, the order the checks ran in, and
// a run that cannot go on.
#include "host/validate/runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/host/game_folder.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// A plan over a scratch copy of the sample game, with `library` as the Main screen's plug-in.
class RunnerTest : public ::testing::Test {
protected:
    RunnerTest() {
        scratch = folder.Path("validate-scratch");
        fs::create_directories(scratch);
        plan.game = MENU_SAMPLE_GAME_DIR;
        plan.scratch = scratch;
        plan.screen = "Main";
        plan.strictness = 1;
        plan.inProcess = true;
        plan.base.pluginDirs = {fs::path(SORTIE_PLUGIN).parent_path()};
    }
    void Serve(const char* library, const std::vector<std::string>& checks) {
        plan.base.pluginFiles["portico"] = library;
        for (const std::string& name : checks) {
            for (const ValidateCheck& c : ValidateChecks()) {
                if (name == c.name) {
                    plan.checks.push_back(&c);
                }
            }
        }
        ASSERT_EQ(plan.checks.size(), checks.size());
    }
    GameFolder folder;
    fs::path scratch;
    ValidatePlan plan;
};

TEST_F(RunnerTest, EachCheckComesBackWithItsVerdictTheBrokenRuleAndTheStepsThatReplayIt) {
    Serve(FAULTY_LEAK_PLUGIN, {"exports", "init-exit", "session-rules"});
    std::vector<std::string> heard;
    const ValidateRun run =
        RunChecks(plan, [&](const CheckOutcome& o) { heard.emplace_back(o.check->name); });
    EXPECT_TRUE(run.error.empty()) << run.error;
    ASSERT_EQ(run.outcomes.size(), 3u);
    EXPECT_EQ(heard, (std::vector<std::string>{"exports", "init-exit", "session-rules"}));

    const CheckOutcome& exports = run.outcomes[0];
    EXPECT_TRUE(exports.passed);
    EXPECT_TRUE(exports.failures.empty());

    const CheckOutcome& initExit = run.outcomes[1];
    EXPECT_STREQ(initExit.check->name, "init-exit");
    EXPECT_FALSE(initExit.passed);
    ASSERT_FALSE(initExit.failures.empty());
    const std::string& failure = initExit.failures.front();
    EXPECT_NE(failure.find("tagged memory still live at ReleaseTag(LEAK)"), std::string::npos)
        << failure;
    EXPECT_EQ(failure.substr(failure.rfind('[')), "[memory-free-at-release-tag]");
    EXPECT_EQ(initExit.replay, (std::vector<std::string>{"load Main", "leave"}));

    const CheckOutcome& visit = run.outcomes[2];
    EXPECT_FALSE(visit.passed);
    ASSERT_FALSE(visit.replay.empty());
    EXPECT_EQ(visit.replay.front(), "load Main"); // the replay starts at the screen's load
    for (const CheckOutcome& o : run.outcomes) {
        EXPECT_GE(o.seconds, 0.0);
    }
    EXPECT_TRUE(fs::is_empty(scratch)) << "every check's scratch copy is removed";
}

TEST_F(RunnerTest, AFaultlessPluginPassesWithNothingToReplay) {
    Serve(PORTICO_PLUGIN, {"init-exit", "cycles"});
    const ValidateRun run = RunChecks(plan);
    EXPECT_TRUE(run.error.empty()) << run.error;
    ASSERT_EQ(run.outcomes.size(), 2u);
    for (const CheckOutcome& o : run.outcomes) {
        SCOPED_TRACE(o.check->name);
        EXPECT_TRUE(o.passed);
        EXPECT_TRUE(o.failures.empty()) << o.failures.front();
    }
}

// A check that cannot be given its scratch copy stops the run, with the outcomes so far.
TEST_F(RunnerTest, ARunWithoutRoomForItsCopiesStopsWithTheReason) {
    Serve(PORTICO_PLUGIN, {"exports"});
    plan.scratch = folder.Path("a-file");
    std::ofstream(plan.scratch) << "in the way";
    const ValidateRun run = RunChecks(plan);
    EXPECT_TRUE(run.outcomes.empty());
    EXPECT_NE(run.error.find("could not"), std::string::npos) << run.error;
}

// In a child, a crash is the check's failure, pinned to the step it happened in, and the run goes
// on with the next check. (On Windows a child is the menuhost program again: tested through it.)
TEST_F(RunnerTest, ACrashInAChildIsTheCheckFailureAndTheRunGoesOn) {
#if defined(_WIN32)
    GTEST_SKIP() << "a Windows child is the menuhost program, not this test";
#else
    Serve(FAULTY_INPUT_PLUGIN, {"input-sweep", "exports"});
    plan.strictness = 2;
    plan.inProcess = false;
    plan.budget = 30;
    const ValidateRun run = RunChecks(plan);
    ASSERT_EQ(run.outcomes.size(), 2u);
    const CheckOutcome& sweep = run.outcomes[0];
    EXPECT_FALSE(sweep.passed);
    ASSERT_EQ(sweep.failures.size(), 1u);
    // Under AddressSanitizer the child reports the fault itself and exits.
    EXPECT_TRUE(sweep.failures[0].rfind("crashed with ", 0) == 0 ||
                sweep.failures[0].rfind("ended without finishing", 0) == 0)
        << sweep.failures[0];
    EXPECT_NE(sweep.failures[0].find("on input kind 1, code 7, flags 0x01"), std::string::npos)
        << sweep.failures[0];
    ASSERT_FALSE(sweep.replay.empty());
    EXPECT_EQ(sweep.replay.back(), "event 1 7 1");
    EXPECT_TRUE(run.outcomes[1].passed);
#endif
}

} // namespace
} // namespace host
