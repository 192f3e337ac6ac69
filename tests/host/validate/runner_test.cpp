// The validator's runner, read through the outcomes it returns (no printed text): each check's
// verdict, what broke with its rule, the steps that replay it and the shortest of them, the
// order the checks ran in, and a run that cannot go on.
#include "host/validate/runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/validate/probe.h"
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
    EXPECT_EQ(exports.verdict, Verdict::kPassed);
    EXPECT_TRUE(exports.failures.empty());
    EXPECT_TRUE(exports.replay.empty()) << "nothing to replay";

    const CheckOutcome& initExit = run.outcomes[1];
    EXPECT_STREQ(initExit.check->name, "init-exit");
    EXPECT_EQ(initExit.verdict, Verdict::kFailed);
    ASSERT_FALSE(initExit.failures.empty());
    const std::string& failure = initExit.failures.front();
    EXPECT_NE(failure.find("tagged memory still live at ReleaseTag(LEAK)"), std::string::npos)
        << failure;
    EXPECT_EQ(failure.substr(failure.rfind('[')), "[memory-free-at-release-tag]");
    EXPECT_EQ(initExit.reason, failure);
    EXPECT_EQ(initExit.rule, "memory-free-at-release-tag");
    EXPECT_EQ(initExit.replay, (std::vector<std::string>{"load Main", "leave"}));
    // The leave is not needed: the end of a script leaves the screen too.
    EXPECT_EQ(initExit.reduced.ending, ReducedReplay::Ending::kReduced);
    EXPECT_EQ(initExit.reduced.steps, (std::vector<std::string>{"load Main"}));

    const CheckOutcome& visit = run.outcomes[2];
    EXPECT_EQ(visit.verdict, Verdict::kFailed);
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
        EXPECT_EQ(o.verdict, Verdict::kPassed);
        EXPECT_TRUE(o.failures.empty()) << o.failures.front();
    }
}

// A breach that only a pair of events deep inside the input sweep makes: the replay from the
// fresh load is long, its shortest is the load and those two events, and those steps run as a
// menuhost script show the same breach.
TEST_F(RunnerTest, ABreachDeepInASweepIsReducedToThePairAfterTheLoadAndTheScriptShowsIt) {
    Serve(FAULTY_PAIR_PLUGIN, {"input-sweep"});
    plan.strictness = 5;
#if !defined(_WIN32)
    plan.inProcess = false; // each try in a child, as the checks run (Windows: tested through
                            // the program, whose children are the program again)
#endif
    const ValidateRun run = RunChecks(plan);
    ASSERT_EQ(run.outcomes.size(), 1u);
    const CheckOutcome& sweep = run.outcomes[0];
    ASSERT_EQ(sweep.verdict, Verdict::kFailed) << VerdictName(sweep.verdict);
    EXPECT_EQ(sweep.rule, "memory-free-at-release-tag");
    EXPECT_GT(sweep.replay.size(), 20u) << "deep inside the sweep";
    EXPECT_EQ(sweep.reduced.ending, ReducedReplay::Ending::kReduced);
    EXPECT_EQ(sweep.reduced.steps,
              (std::vector<std::string>{"load Main", "event 1 20 0", "event 1 25 0"}));
    EXPECT_GT(sweep.reduced.tries, 0u);
    EXPECT_TRUE(fs::is_empty(scratch)) << "every try's copy is removed";

    std::string script;
    for (const std::string& step : sweep.reduced.steps) {
        script += step + "\n";
    }
    GameFolder game;
    SessionOptions options = plan.base;
    options.gameDir = game.Root();
    std::ostringstream out;
    options.out = &out;
    Session session(options);
    std::string error;
    ASSERT_EQ(session.Open(&error), 1) << error;
    std::istringstream in(script);
    EXPECT_EQ(session.RunStream(in, "replay.tour", false), kExitOk) << out.str();
    EXPECT_EQ(session.Finish(), kExitBreach) << out.str();
    EXPECT_NE(out.str().find("breach: tagged memory still live at ReleaseTag(PAIR)"),
              std::string::npos)
        << out.str();
}

// A failure the steps alone do not make (the cycles' memory count is the check's own finding) is
// said to be so after one try, its replay left whole.
TEST_F(RunnerTest, AFindingTheStepsAloneDoNotMakeIsLeftWhole) {
    Serve(FAULTY_PAIR_PLUGIN, {});
    static const ValidateCheck kCountOnly = {"count-only", 1,
                                             "a finding of the check's own after two steps",
                                             [](Probe& p) {
                                                 if (p.Step("load Main") && p.Step("update")) {
                                                     p.Fail("the count the check keeps is wrong");
                                                 }
                                             },
                                             true};
    plan.checks.push_back(&kCountOnly);
    const ValidateRun run = RunChecks(plan);
    ASSERT_EQ(run.outcomes.size(), 1u);
    const CheckOutcome& o = run.outcomes[0];
    EXPECT_EQ(o.verdict, Verdict::kFailed);
    EXPECT_TRUE(o.rule.empty());
    EXPECT_EQ(o.reduced.ending, ReducedReplay::Ending::kNotReproduced);
    EXPECT_EQ(o.reduced.tries, 1u);
    EXPECT_EQ(o.reduced.steps, (std::vector<std::string>{"load Main", "update"}));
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
    EXPECT_EQ(sweep.verdict, Verdict::kCrashed);
    ASSERT_EQ(sweep.failures.size(), 1u);
    // Under AddressSanitizer the child reports the fault itself and exits.
    EXPECT_TRUE(sweep.failures[0].rfind("crashed with ", 0) == 0 ||
                sweep.failures[0].rfind("ended without finishing", 0) == 0)
        << sweep.failures[0];
    EXPECT_NE(sweep.failures[0].find("on input kind 1, code 7, flags 0x01"), std::string::npos)
        << sweep.failures[0];
    ASSERT_FALSE(sweep.replay.empty());
    EXPECT_EQ(sweep.replay.back(), "event 1 7 1");
    // Each try a child of its own: the crash again on the shortest replay.
    EXPECT_EQ(sweep.reduced.steps, (std::vector<std::string>{"load Main", "event 1 7 1"}));
    EXPECT_EQ(run.outcomes[1].verdict, Verdict::kPassed);
#endif
}

} // namespace
} // namespace host
