/*
 * Runs each planned check on its own scratch copy of the game, in a child process or, when the
 * plan says so, in this process, and turns what the check reported into a verdict. Each body
 * (RunCheckBody, RunStepsBody, InspectLibraryBody) writes protocol lines and ends with "done".
 * RunBody carries those lines to Hear, which fills a HeardOfCheck, and NoteHowTheChildEnded weighs
 * that together with how the child ended. For a failed or crashed check, Reduce drives
 * ReduceReplay, whose every try (TryReplay) runs a subset of the steps on a fresh copy and
 * compares the failure's Signature. Paths into scratch copies are rewritten in terms of the source
 * folder before anything is compared or reported.
 */
#include "host/validate/runner.h"

#include <chrono>
#include <fstream>
#include <system_error>

#include "host/driver/scratch_copy.h"
#include "host/ledger/bounded_text.h"
#include "host/validate/probe.h"
#include "host/validate/sweep_order.h"
#include "platform/platform.h"

namespace host {

namespace fs = std::filesystem;

namespace {

using Write = std::function<void(const std::string&)>;
using Body = std::function<void(const Write& write)>;

// What a body in a child (or in this process) told, and how its child ended.
struct Ran {
    HeardOfCheck heard;
    platform::ChildOutcome child;
};

int ChildBody(void* context, int channel) {
    (*static_cast<const Body*>(context))([channel](const std::string& line) {
        platform::ChildWrite(channel, line.data(), line.size());
    });
    return 0;
}

void HearLine(void* context, const char* text, size_t length) {
    Hear(static_cast<HeardOfCheck*>(context), std::string_view(text, length));
}

// Runs `body` in a child, or in this process when the plan says so. `what` are the arguments
// that tell the program, run again as the child (Windows), which body to run.
Ran RunBody(const ValidatePlan& plan, const Body& body, const std::vector<std::string>& what) {
    Ran ran;
    if (plan.inProcess) {
        body([&](const std::string& line) {
            // In process, the last character of each written line is dropped before Hear; an empty
            // line stays empty rather than wrapping the size.
            Hear(&ran.heard, std::string_view(line.data(), line.empty() ? 0 : line.size() - 1));
        });
        // Marked as exited, so the verdict rests on whether "done" was heard, as it does for a
        // child that exits.
        ran.child.kind = platform::ChildOutcome::kExited;
        return ran;
    }
    // The child's arguments are the plan's own followed by `what`. argv points into `arguments`,
    // which outlives the RunChild call.
    std::vector<std::string> arguments = plan.childArguments;
    arguments.insert(arguments.end(), what.begin(), what.end());
    std::vector<const char*> argv;
    for (const std::string& a : arguments) {
        argv.push_back(a.c_str());
    }
    // `body` stays alive for the whole call. The const_cast only fits RunChild's void* context,
    // and ChildBody reads it back as const.
    ran.child = platform::RunChild(ChildBody, const_cast<Body*>(&body), argv.data(), argv.size(),
                                   plan.budget, HearLine, &ran.heard);
    return ran;
}

// How a child that did not finish ended, in words, added to its failures; the verdict it makes.
Verdict NoteHowTheChildEnded(const platform::ChildOutcome& child, double budget,
                             HeardOfCheck* heard) {
    // An empty `about` is reported as "before its first step".
    const std::string where =
        heard->about.empty() ? std::string("before its first step") : "on " + heard->about;
    switch (child.kind) {
    case platform::ChildOutcome::kCrashed:
        heard->failures.push_back(std::string("crashed with ") + child.what + " " + where);
        return Verdict::kCrashed;
    case platform::ChildOutcome::kTimedOut:
        heard->failures.push_back(Format("did not return within %.3g s ", budget) + where);
        return Verdict::kTimedOut;
    case platform::ChildOutcome::kNotStarted:
        heard->failures.push_back(std::string("could not run the check: ") + child.what);
        return Verdict::kFailed;
    case platform::ChildOutcome::kExited:
        // A child that exits without sending "done" counts as a crash, even with status 0, because
        // the body did not reach its end.
        if (!heard->done) {
            heard->failures.push_back(
                Format("ended without finishing (exit status %d) ", child.code) + where);
            return Verdict::kCrashed;
        }
        break;
    }
    // Order matters: a finding beats a skip, and a skip beats notes, so a check that both skipped
    // and failed is failed.
    if (!heard->failures.empty()) {
        return Verdict::kFailed;
    }
    if (!heard->skipped.empty()) {
        return Verdict::kSkipped;
    }
    return heard->notes.empty() ? Verdict::kPassed : Verdict::kPassedWithNotes;
}

// A failure's kind, for telling whether a try failed the same way: a crash by how the child
// ended, a breach by its rule, any other finding by its text.
std::string Signature(Verdict verdict, const platform::ChildOutcome& child,
                      const std::string& failure) {
    if (verdict == Verdict::kCrashed) {
        // A crash matches only the same kind of end with the same code, so a try that dies another
        // way does not reproduce it. An exit without "done" also arrives here as kCrashed.
        return Format("crash %d %d", static_cast<int>(child.kind), child.code);
    }
    const std::string rule = RuleOf(failure);
    // A finding ending in a rule id, such as "... [abc-1]", matches any finding of that rule
    // whatever the rest of its text; a finding without an id must match word for word.
    return rule.empty() ? "finding " + failure : "rule " + rule;
}

// Every text the child told about its copy of the game, in terms of the folder it was copied
// from.
void NameTheSource(HeardOfCheck* heard, const fs::path& copy, const fs::path& source) {
    // Each try runs on a new copy whose path would otherwise differ in every text, so this runs
    // before any comparison or report.
    for (std::vector<std::string>* texts : {&heard->failures, &heard->notes}) {
        for (std::string& text : *texts) {
            text = InTermsOfSource(text, copy, source);
        }
    }
    heard->skipped = InTermsOfSource(heard->skipped, copy, source);
}

// One try of a reduction: `steps` alone, on a fresh copy, fail the way `signature` says.
bool TryReplay(const ValidatePlan& plan, const std::vector<std::string>& steps,
               const std::string& signature) {
    std::string error;
    // A copy that cannot be made counts as not reproducing.
    const fs::path game = MakeScratchCopy(plan.game, plan.scratch, &error);
    if (game.empty()) {
        return false;
    }
    const fs::path file = game.string() + ".steps";
    Ran ran;
    // WriteStepsFile returns 1 on success. When writing fails nothing runs, and `ran` keeps its
    // defaults.
    if (WriteStepsFile(file, steps, &error) != 0) {
        ran = RunBody(plan, [&](const Write& write) { RunStepsBody(steps, game, plan, write); },
                      {"--run-steps", file.string(), "--game", game.string()});
    }
    std::error_code ec;
    // The steps file and the copy are removed before the verdict, so no try leaves them behind,
    // whatever it returns.
    fs::remove(file, ec);
    fs::remove_all(game, ec);
    NameTheSource(&ran.heard, game, plan.game);
    const Verdict verdict = NoteHowTheChildEnded(ran.child, plan.budget, &ran.heard);
    // A try that crashes or hangs is compared on its end alone, not on its findings.
    if (verdict == Verdict::kCrashed || verdict == Verdict::kTimedOut) {
        return Signature(verdict, ran.child, std::string()) == signature;
    }
    if (ran.heard.refused) {
        return false; // a step that cannot run as written is no replay
    }
    // Any finding of the try may match, not only its first.
    for (const std::string& failure : ran.heard.failures) {
        if (Signature(Verdict::kFailed, ran.child, failure) == signature) {
            return true;
        }
    }
    return false;
}

// The shortest replay of a failed or crashed check, within the plan's time bound.
ReducedReplay Reduce(const ValidatePlan& plan, const CheckOutcome& outcome,
                     const std::string& signature, bool refused) {
    // Every early return keeps the full replay as its steps, with ending kNotTried and a why that
    // the reports print.
    ReducedReplay none;
    none.steps = outcome.replay;
    if (plan.reduceSeconds <= 0) {
        none.why = "no reduction was asked for";
        return none;
    }
    // Timed-out checks are never reduced.
    if (outcome.verdict == Verdict::kTimedOut) {
        none.why = "each try would wait out the budget";
        return none;
    }
    if (refused) {
        none.why = "a step of it could not run as written";
        return none;
    }
    if (outcome.replay.size() < 2) {
        none.why = outcome.replay.empty() ? "it has no steps" : "it is one step";
        return none;
    }
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::duration<double>(plan.reduceSeconds);
    ReducedReplay reduced = ReduceReplay(
        outcome.replay,
        [&](const std::vector<std::string>& steps) { return TryReplay(plan, steps, signature); },
        [&] { return std::chrono::steady_clock::now() >= deadline; });
    // Measured here, since ReducedReplay leaves its seconds to the caller.
    reduced.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return reduced;
}

} // namespace

const char* VerdictName(Verdict verdict) {
    switch (verdict) {
    case Verdict::kPassed:
        return "passed";
    case Verdict::kPassedWithNotes:
        return "passed with notes";
    case Verdict::kSkipped:
        return "skipped";
    case Verdict::kFailed:
        return "failed";
    case Verdict::kCrashed:
        return "crashed";
    case Verdict::kTimedOut:
        return "timed out";
    }
    // Reached only for a value outside the six cases.
    return "?";
}

std::string LibraryFacts::WhyNotRunnable() const {
    // Checked in order: a library that does not load, then one whose inspection broke, then a
    // missing export. An empty result means the library can run.
    if (!unloadable.empty()) {
        return "the library does not load";
    }
    if (!broken.empty()) {
        return "loading the library " + broken + " (see exports)";
    }
    if (!lacking.empty()) {
        return "the library lacks an export it needs (see exports)";
    }
    return std::string();
}

std::string RuleOf(const std::string& finding) {
    // The rule id is the text inside a final "[...]", made only of lowercase letters, digits and
    // hyphens, and not empty. "x [abc-1]" gives "abc-1"; "x [A]", "x []" and "x" give "".
    if (finding.empty() || finding.back() != ']') {
        return std::string();
    }
    const size_t open = finding.rfind('[');
    // open + 2 >= size catches "[]" at the very end, where open is size - 2.
    if (open == std::string::npos || open + 2 >= finding.size()) {
        return std::string();
    }
    const std::string id = finding.substr(open + 1, finding.size() - open - 2);
    for (const char c : id) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) {
            return std::string();
        }
    }
    return id;
}

void RunCheckBody(const ValidateCheck& check, const fs::path& game, const ValidatePlan& plan,
                  const Write& write) {
    {
        // The probe lives in its own block, so it is destroyed, and whatever it writes then is
        // sent, before "done". The sweep order depends on both the seed and the check's name.
        Probe probe(
            game, plan.base, plan.screen, plan.strictness,
            [&](const std::string& message) { write(ProtocolLine(message)); },
            SweepOrder(plan.seed, check.name));
        probe.Begin();
        // The check runs only when Begin did not already fail, but End is called either way.
        if (!probe.Failed()) {
            check.run(probe);
        }
        probe.End();
    }
    write(ProtocolLine("done"));
}

void RunStepsBody(const std::vector<std::string>& steps, const fs::path& game,
                  const ValidatePlan& plan, const Write& write) {
    {
        Probe probe(game, plan.base, plan.screen, plan.strictness,
                    [&](const std::string& message) { write(ProtocolLine(message)); });
        // The replay stops at the first step for which Step returns false; later steps are not
        // run.
        probe.KeepGoing();
        probe.Begin();
        for (const std::string& step : steps) {
            if (!probe.Step(step)) {
                break;
            }
        }
        probe.End();
    }
    write(ProtocolLine("done"));
}

void InspectLibraryBody(const fs::path& library, const Write& write) {
    std::vector<std::string> lacking;
    std::string error;
    // ReadLibraryExports returns 0 when it fails. The missing exports it found are still sent
    // after the unloadable line.
    if (ReadLibraryExports(library, &lacking, &error) == 0) {
        write(ProtocolLine("unloadable\t" + OneLine(error)));
    }
    for (const std::string& name : lacking) {
        write(ProtocolLine("lacks\t" + name));
    }
    write(ProtocolLine("done"));
}

LibraryFacts InspectLibrary(const ValidatePlan& plan, const fs::path& library) {
    Ran ran = RunBody(plan, [&](const Write& write) { InspectLibraryBody(library, write); },
                      {"--inspect"});
    LibraryFacts facts;
    facts.unloadable = ran.heard.unloadable;
    facts.lacking = ran.heard.lacking;
    // Anything but a clean pass (a finding, a crash, a hang or a child that did not start) marks
    // the library broken with the last failure text, which WhyNotRunnable puts after "loading the
    // library".
    if (NoteHowTheChildEnded(ran.child, plan.budget, &ran.heard) != Verdict::kPassed) {
        facts.broken =
            ran.heard.failures.empty() ? std::string("did not finish") : ran.heard.failures.back();
    }
    return facts;
}

int WriteStepsFile(const fs::path& file, const std::vector<std::string>& steps,
                   std::string* error) {
    // One step per line, in binary mode so no CR is added, and read back by ReadStepsFile. The
    // state is checked after close, so a failed flush counts as a failure.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const std::string& step : steps) {
        out << OneLine(step) << "\n";
    }
    out.close();
    if (!out) {
        *error = "cannot write " + file.string();
        return 0;
    }
    return 1;
}

int ReadStepsFile(const fs::path& file, std::vector<std::string>* steps, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        *error = "cannot read " + file.string();
        return 0;
    }
    std::string line;
    // Every line, empty ones included, becomes a step, and a last line without a newline still
    // counts.
    while (std::getline(in, line)) {
        steps->push_back(line);
    }
    return 1;
}

ValidateRun RunChecks(const ValidatePlan& plan,
                      const std::function<void(const CheckOutcome&)>& heard) {
    ValidateRun run;
    // Worked out once for the run; only checks that need the exports are skipped for it.
    const std::string whyNot = plan.library.WhyNotRunnable();
    for (const ValidateCheck* c : plan.checks) {
        const auto start = std::chrono::steady_clock::now();
        CheckOutcome outcome;
        outcome.check = c;
        outcome.seed = plan.seed;
        outcome.round = plan.round;
        if (c->needsExports && !whyNot.empty()) {
            outcome.verdict = Verdict::kSkipped;
            outcome.reason = whyNot;
        } else {
            const fs::path game = MakeScratchCopy(plan.game, plan.scratch, &run.error);
            // A scratch copy that cannot be made ends the whole run, returning the outcomes so far
            // with run.error set.
            if (game.empty()) {
                return run;
            }
            // On Windows the child is this program again, told which check and which folder.
            std::vector<std::string> what = {"--run-check", c->name, "--game", game.string()};
            if (plan.seed) {
                what.insert(what.end(), {"--seed", std::to_string(*plan.seed)});
            }
            Ran ran = RunBody(
                plan, [&](const Write& write) { RunCheckBody(*c, game, plan, write); }, what);
            std::error_code ec;
            fs::remove_all(game, ec);
            // The copy is already gone; the rewrite touches only text.
            NameTheSource(&ran.heard, game, plan.game);
            outcome.verdict = NoteHowTheChildEnded(ran.child, plan.budget, &ran.heard);
            outcome.failures = std::move(ran.heard.failures);
            outcome.notes = std::move(ran.heard.notes);
            if (outcome.Failed()) {
                outcome.replay = std::move(ran.heard.replay);
            }
            // Measured before Reduce, so the reduction's time is kept apart in reduced.seconds.
            outcome.seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (outcome.Failed()) {
                // A crash or a hang is what the child's end says; a failure is the first found.
                outcome.reason = outcome.verdict == Verdict::kFailed ? outcome.failures.front()
                                                                     : outcome.failures.back();
                // The rule comes from the first failure, even for a crash.
                outcome.rule = RuleOf(outcome.failures.front());
                outcome.reduced =
                    Reduce(plan, outcome, Signature(outcome.verdict, ran.child, outcome.reason),
                           ran.heard.refused);
            } else if (outcome.verdict == Verdict::kSkipped) {
                outcome.reason = ran.heard.skipped;
            }
        }
        // `heard` sees each outcome before it is stored, so a report can write it while the run
        // goes on.
        if (heard) {
            heard(outcome);
        }
        run.outcomes.push_back(std::move(outcome));
    }
    return run;
}

} // namespace host
