#include "host/validate/runner.h"

#include <chrono>
#include <system_error>

#include "host/driver/scratch_copy.h"
#include "host/ledger/bounded_text.h"
#include "host/validate/probe.h"
#include "platform/platform.h"

namespace host {

namespace fs = std::filesystem;

namespace {

struct ChildWork {
    const ValidateCheck* check;
    fs::path game;
    const ValidatePlan* plan;
};

int ChildBody(void* context, int channel) {
    const ChildWork& work = *static_cast<ChildWork*>(context);
    RunCheckBody(*work.check, work.game, *work.plan, [channel](const std::string& line) {
        platform::ChildWrite(channel, line.data(), line.size());
    });
    return 0;
}

void HearLine(void* context, const char* text, size_t length) {
    Hear(static_cast<HeardOfCheck*>(context), std::string_view(text, length));
}

// How a child that did not finish ended, in words.
void NoteHowTheChildEnded(const platform::ChildOutcome& child, double budget, HeardOfCheck* heard) {
    const std::string where =
        heard->about.empty() ? std::string("before its first step") : "on " + heard->about;
    switch (child.kind) {
    case platform::ChildOutcome::kCrashed:
        heard->failures.push_back(std::string("crashed with ") + child.what + " " + where);
        break;
    case platform::ChildOutcome::kTimedOut:
        heard->failures.push_back(Format("did not return within %.3g s ", budget) + where);
        break;
    case platform::ChildOutcome::kNotStarted:
        heard->failures.push_back(std::string("could not run the check: ") + child.what);
        break;
    case platform::ChildOutcome::kExited:
        if (!heard->done) {
            heard->failures.push_back(
                Format("ended without finishing (exit status %d) ", child.code) + where);
        }
        break;
    }
}

} // namespace

void RunCheckBody(const ValidateCheck& check, const fs::path& game, const ValidatePlan& plan,
                  const std::function<void(const std::string&)>& write) {
    {
        Probe probe(game, plan.base, plan.screen, plan.strictness,
                    [&](const std::string& message) { write(ProtocolLine(message)); });
        probe.Begin();
        if (!probe.Failed()) {
            check.run(probe);
        }
        probe.End();
    }
    write(ProtocolLine("done"));
}

ValidateRun RunChecks(const ValidatePlan& plan,
                      const std::function<void(const CheckOutcome&)>& heard) {
    ValidateRun run;
    for (const ValidateCheck* c : plan.checks) {
        const auto start = std::chrono::steady_clock::now();
        const fs::path game = MakeScratchCopy(plan.game, plan.scratch, &run.error);
        if (game.empty()) {
            return run;
        }
        HeardOfCheck heardOf;
        if (plan.inProcess) {
            RunCheckBody(*c, game, plan, [&](const std::string& line) {
                Hear(&heardOf, std::string_view(line.data(), line.empty() ? 0 : line.size() - 1));
            });
        } else {
            // On Windows the child is this program again, told which check and which folder.
            std::vector<std::string> arguments = plan.childArguments;
            arguments.insert(arguments.end(), {"--run-check", c->name, "--game", game.string()});
            std::vector<const char*> argv;
            for (const std::string& a : arguments) {
                argv.push_back(a.c_str());
            }
            ChildWork work{c, game, &plan};
            const platform::ChildOutcome child = platform::RunChild(
                ChildBody, &work, argv.data(), argv.size(), plan.budget, HearLine, &heardOf);
            NoteHowTheChildEnded(child, plan.budget, &heardOf);
        }
        std::error_code ec;
        fs::remove_all(game, ec);
        CheckOutcome outcome;
        outcome.check = c;
        outcome.passed = heardOf.done && heardOf.failures.empty();
        outcome.failures = std::move(heardOf.failures);
        outcome.replay = std::move(heardOf.replay);
        outcome.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (heard) {
            heard(outcome);
        }
        run.outcomes.push_back(std::move(outcome));
    }
    return run;
}

} // namespace host
