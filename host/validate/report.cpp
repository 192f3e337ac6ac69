/*
 * Turns the outcomes of a validate run into three reports: text written to a stream as each check
 * ends (TextReport: Start first, Round for each round, Outcome for each check, Finish last), a
 * JUnit XML file and a JSON file. The three share helpers. Text from a plug-in is first made valid
 * UTF-8 and then escaped for its format, at most three failures are spelled out, and a failed
 * check's replay is the reduced one when its reduction kept a result. A report file is checked as
 * writable before the run by CanWriteReport, then written whole by WriteWhole through the same
 * ".tmp" name beside it.
 */
#include "host/validate/report.h"

#include <algorithm>
#include <fstream>
#include <ostream>
#include <system_error>

#include "host/ledger/bounded_text.h"
#include "host/picture/picture_text.h"
#include "host/shell/version.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// `text` as valid UTF-8 for a report: control characters other than tab and line ends, and bytes
// that are not UTF-8 (a plug-in's text may be anything), become '?'.
std::string Utf8Text(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            out += '?';
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // The lead byte sets the sequence length: F0 to F4 start four bytes, E0 and up three,
            // C2 and up two. Bytes 80 to C1 (stray continuation bytes and the two lead bytes that
            // only make overlong pairs) get none. Bytes F5 to FF fall into the three-byte arm and
            // are refused just below by c < 0xF5.
            const size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
            // A sequence cut off by the end of the text is refused, and each following byte must
            // look like a continuation (10xxxxxx). Example: "é" as C3 A9 gives n = 2, and A9 & C0
            // is 80, so both bytes are kept; a lone A9 gives n = 0 and becomes '?'.
            bool ok = n > 0 && c < 0xF5 && i + n <= text.size();
            for (size_t k = 1; ok && k < n; ++k) {
                ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
            }
            if (ok) {
                out.append(text, i, n);
                // Skips the rest of the sequence; the loop's ++i steps past its last byte.
                i += n - 1;
            } else {
                // Only the lead byte is replaced, and the bytes after it are judged again on their
                // own, so the broken pair C3 41 becomes "?A".
                out += '?';
            }
        }
    }
    return out;
}

// The text of XML character data and attributes.
std::string XmlText(const std::string& text) {
    // The UTF-8 pass comes first, so Escaped never sees a control character other than tab and
    // line ends, which XML 1.0 does not allow in a document.
    return Escaped(Utf8Text(text));
}

// A JSON string, quotes included.
std::string JsonText(const std::string& text) {
    std::string out = "\"";
    // After Utf8Text the only control characters left are tab, CR and LF, which this switch
    // escapes, so the string never carries a raw control character. The bytes of multi-byte
    // characters go through unchanged.
    for (const char c : Utf8Text(text)) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
    return out + "\"";
}

std::string JsonTextOrNull(const std::string& text) {
    // An empty text is written as null, so a missing reason and an empty one read the same.
    return text.empty() ? std::string("null") : JsonText(text);
}

std::string JsonList(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (size_t i = 0; i < texts.size(); ++i) {
        // An empty list gives "[]".
        out += (i == 0 ? "" : ", ") + JsonText(texts[i]);
    }
    return out + "]";
}

std::string FailureText(const CheckOutcome& o) {
    std::string text;
    // At most three failures are spelled out: five give "a; b; c; and 2 more".
    const size_t shown = std::min<size_t>(o.failures.size(), 3);
    for (size_t i = 0; i < shown; ++i) {
        text += (i == 0 ? "" : "; ") + o.failures[i];
    }
    if (o.failures.size() > shown) {
        text += Format("; and %zu more", o.failures.size() - shown);
    }
    return text;
}

std::string ReplayText(const std::vector<std::string>& replay) {
    std::string text;
    for (const std::string& step : replay) {
        text += (text.empty() ? "" : " | ") + step;
    }
    return text;
}

std::string Seconds(double s) {
    // Three significant digits: 0.12345 gives "0.123 s" and 1234.5 gives "1.23e+03 s".
    return Format("%.3g s", s);
}

// What became of the reduction of a replay, for the text report; empty when nothing is to say.
std::string ReductionText(const CheckOutcome& o) {
    const ReducedReplay& r = o.reduced;
    const size_t all = o.replay.size();
    switch (r.ending) {
    case ReducedReplay::Ending::kReduced:
        // A reduction that kept every step says so, rather than "10 of 10 steps".
        return r.steps.size() < all
                   ? Format("%zu of %zu steps, reduced in %zu tries, %s", r.steps.size(), all,
                            r.tries, Seconds(r.seconds).c_str())
                   : Format("no step can be left out; %zu tries, %s", r.tries,
                            Seconds(r.seconds).c_str());
    case ReducedReplay::Ending::kCutShort:
        return Format("%zu of %zu steps: the reduction stopped at its time bound after %zu "
                      "tries, %s; --reduce-time gives it longer",
                      r.steps.size(), all, r.tries, Seconds(r.seconds).c_str());
    case ReducedReplay::Ending::kNotReproduced:
        // kNotReproduced leaves the steps as recorded, so the replay printed above it is the full
        // one.
        return Format("these %zu steps alone, on a fresh copy of the game, do not fail so: what "
                      "ran before them matters",
                      all);
    case ReducedReplay::Ending::kNotTried:
        break;
    }
    // kNotTried: with fewer than two steps nothing is said, whatever the reason; longer replays
    // print the why that Reduce gave.
    return all < 2 ? std::string() : "not reduced: " + r.why;
}

// The steps a person replays: the reduced ones when the reduction found any.
const std::vector<std::string>& StepsToReplay(const CheckOutcome& o) {
    // Only kReduced and kCutShort hold a shortened list. The other endings fall back on the replay
    // as recorded.
    return o.reduced.ending == ReducedReplay::Ending::kReduced ||
                   o.reduced.ending == ReducedReplay::Ending::kCutShort
               ? o.reduced.steps
               : o.replay;
}

// A word for the shell, quoted when it needs it.
std::string ShellWord(const std::string& word) {
#if defined(_WIN32)
    const std::string_view safe = "_-./=:,+@\\";
#else
    const std::string_view safe = "_-./=:,+@%";
#endif
    // A word stays bare only when every character is a letter, a digit or one of `safe`. An empty
    // word is always quoted, so it stays an argument. The Windows set allows backslashes for
    // paths; the POSIX one allows '%'.
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [&](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               safe.find(c) != std::string_view::npos;
    });
#if defined(_WIN32)
    return plain ? word : "\"" + word + "\""; // cmd.exe: a Windows path holds no quote
#else
    if (plain) {
        return word;
    }
    // Nothing is special inside single quotes, and a quote is written as '\'' (close, escaped
    // quote, reopen): it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (const char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
#endif
}

// The menuhost command that runs a script of replayed steps (SCRIPT; none: standard input).
std::string MenuhostCommand(const RunInfo& info, const std::string& script) {
    std::string command =
        "menuhost --plugin " + ShellWord(info.plugin + "=" + info.library.string());
    if (!info.copyOf.empty()) {
        command += " --copy-of " + ShellWord(info.copyOf);
    }
    // `script` is appended unquoted, so callers pass either a placeholder such as SCRIPT or
    // nothing, in which case the command reads standard input.
    return command + " --journal full" + (script.empty() ? "" : " " + script);
}

// Writes `text` to `file` through a temporary beside it, renamed over it at the end.
int WriteWhole(const fs::path& file, const std::string& text, const std::string& what,
               std::string* error) {
    // This is the same ".tmp" name that CanWriteReport probes before the run.
    const fs::path temp = file.string() + ".tmp";
    std::error_code ec;
    fs::remove(temp, ec);
    {
        std::ofstream out(temp, std::ios::binary);
        out << text;
        // The stream is closed before it is checked, so a failure to flush the last bytes counts
        // as a failed write, and the partial temporary is removed.
        out.close();
        if (!out) {
            fs::remove(temp, ec);
            *error = "cannot write the " + what + " report " + temp.string();
            return 0;
        }
    }
    // Only a temporary written in full is renamed over the report, so the report is not replaced
    // by a partial file.
    fs::rename(temp, file, ec);
    if (ec) {
        fs::remove(temp, ec);
        *error = "cannot write the " + what + " report " + file.string() + ": " + ec.message();
        return 0;
    }
    // Returns 1 when written, or 0 with `error` set. Errors from the removals are ignored.
    return 1;
}

// The count of each outcome.
struct Counts {
    // One slot for each verdict, indexed by its value, so Count and Of rely on every Verdict value
    // being below 6.
    size_t of[6] = {};
    size_t Of(Verdict v) const { return of[static_cast<int>(v)]; }
};

Counts Count(const std::vector<CheckOutcome>& outcomes) {
    Counts counts;
    for (const CheckOutcome& o : outcomes) {
        counts.of[static_cast<int>(o.verdict)]++;
    }
    return counts;
}

} // namespace

int RunStatus(const std::vector<CheckOutcome>& outcomes) {
    // Failed() is the same test that decides which outcomes keep a replay and a reduction.
    return std::any_of(outcomes.begin(), outcomes.end(),
                       [](const CheckOutcome& o) { return o.Failed(); })
               ? 1
               : 0;
}

std::string ReplayCommand(const std::vector<std::string>& steps, const RunInfo& info) {
#if defined(_WIN32)
    // cmd.exe: one echo a step in a group, its special characters escaped.
    std::string lines;
    // Builds "(echo a& echo b) | menuhost ...", where each echo writes one line into the pipe. A ^
    // before & | < > ^ ( ) stops cmd.exe from taking it as an operator, so step x&y is written as
    // x^&y. Both callers pass at least one step.
    for (const std::string& step : steps) {
        lines += lines.empty() ? "(echo " : "& echo ";
        for (const char c : step) {
            if (std::string_view("&|<>^()").find(c) != std::string_view::npos) {
                lines += '^';
            }
            lines += c;
        }
    }
    return lines + ") | " + MenuhostCommand(info, std::string());
#else
    // printf repeats its format for each argument, so each quoted step becomes one line of the
    // script on standard input: printf '%s\n' look 'go north' | menuhost ...
    std::string lines = "printf '%s\\n'";
    for (const std::string& step : steps) {
        lines += " " + ShellWord(step);
    }
    return lines + " | " + MenuhostCommand(info, std::string());
#endif
}

int CanWriteReport(const fs::path& file, const std::string& option, std::string* error) {
    std::error_code ec;
    // A bare file name has no parent path, so its folder is the working directory.
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    // A name ending in a separator has no filename part. With `ec`, is_directory returns false on
    // an error instead of throwing, so a path that cannot be examined goes on to the folder check.
    if (file.filename().empty() || fs::is_directory(file, ec)) {
        *error = option + " " + file.string() + " is a folder; give a file name";
        return 0;
    }
    if (!fs::is_directory(folder, ec)) {
        *error = option + " " + file.string() + ": " +
                 (fs::exists(folder, ec) ? "its folder " + folder.string() + " is not a folder"
                                         : "no such folder " + folder.string());
        return 0;
    }
    // The temporary the writer makes beside the report: made and removed again.
    const fs::path temp = file.string() + ".tmp";
    // The probe opens in append mode, so an existing file of that name keeps its content, and only
    // a temporary made here is removed again.
    const bool existed = fs::exists(temp, ec);
    {
        std::ofstream probe(temp, std::ios::binary | std::ios::app);
        if (!probe) {
            *error =
                option + " " + file.string() + ": cannot write in the folder " + folder.string();
            return 0;
        }
    }
    if (!existed) {
        fs::remove(temp, ec);
    }
    return 1;
}

int WriteJunitReport(const fs::path& file, const RunInfo& info,
                     const std::vector<CheckOutcome>& all, std::string* error) {
    // The suite name is escaped once here and reused in the attributes of every suite and case.
    const std::string suite = XmlText(info.library.filename().string());
    const Counts counts = Count(all);
    double total = 0;
    for (const CheckOutcome& o : all) {
        // A check's seconds are measured in RunChecks before its reduction, so the JUnit times
        // leave reduction time out; the JSON total adds it.
        total += o.seconds;
    }
    // A crash or a hang counts as a JUnit error and a finding as a failure, matching the element
    // each gets below.
    const size_t errors = counts.Of(Verdict::kCrashed) + counts.Of(Verdict::kTimedOut);
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml += Format("<testsuites tests=\"%zu\" failures=\"%zu\" errors=\"%zu\" time=\"%.3f\">\n",
                  all.size(), counts.Of(Verdict::kFailed), errors, total);
    // Suites are runs of outcomes with the same round number, so the outcomes of one round must be
    // adjacent: a round split in two would give two suites.
    for (size_t first = 0; first < all.size();) {
        size_t end = first;
        while (end < all.size() && all[end].round == all[first].round) {
            end++;
        }
        const std::vector<CheckOutcome> round(all.begin() + static_cast<std::ptrdiff_t>(first),
                                              all.begin() + static_cast<std::ptrdiff_t>(end));
        const Counts c = Count(round);
        double time = 0;
        for (const CheckOutcome& o : round) {
            time += o.seconds;
        }
        const std::string seed = all[first].seed ? std::to_string(*all[first].seed) : "";
        // " round N" is added only when repeating, so a single run's suite has no round in its
        // name.
        xml += Format(
            "  <testsuite name=\"menuhost validate %s%s\" tests=\"%zu\" failures=\"%zu\" "
            "errors=\"%zu\" skipped=\"%zu\" time=\"%.3f\">\n",
            suite.c_str(), info.repeat > 1 ? Format(" round %d", all[first].round).c_str() : "",
            round.size(), c.Of(Verdict::kFailed),
            c.Of(Verdict::kCrashed) + c.Of(Verdict::kTimedOut), c.Of(Verdict::kSkipped), time);
        xml += "    <properties><property name=\"seed\" value=\"" +
               (seed.empty() ? std::string("fixed order") : seed) + "\"/></properties>\n";
        for (const CheckOutcome& o : round) {
            xml += Format("    <testcase classname=\"validate.%s\" name=\"%s\" time=\"%.3f\"",
                          suite.c_str(), XmlText(o.check->name).c_str(), o.seconds);
            // A pass is an empty test case.
            if (o.verdict == Verdict::kPassed) {
                xml += "/>\n";
                continue;
            }
            xml += ">\n";
            if (o.verdict == Verdict::kSkipped) {
                xml += "      <skipped message=\"" + XmlText(o.reason) + "\"/>\n";
            } else if (o.verdict == Verdict::kPassedWithNotes) {
                std::string notes;
                for (const std::string& n : o.notes) {
                    notes += "note: " + n + "\n";
                }
                xml += "      <system-out>" + XmlText(notes) + "</system-out>\n";
            } else {
                // kFailed gets a failure element, while crashed and timed out get an error
                // element. The failure text fills both the message attribute and the body, and the
                // body adds the recorded replay and the reduced one.
                const char* element = o.verdict == Verdict::kFailed ? "failure" : "error";
                const std::string what = FailureText(o);
                xml += Format("      <%s type=\"%s\" message=\"", element, VerdictName(o.verdict)) +
                       XmlText(what) + "\">" + XmlText(what) +
                       "\nreplay: " + XmlText(ReplayText(o.replay)) +
                       "\nreduced replay: " + XmlText(ReplayText(StepsToReplay(o))) +
                       Format("</%s>\n", element);
            }
            xml += "    </testcase>\n";
        }
        xml += "  </testsuite>\n";
        first = end;
    }
    xml += "</testsuites>\n";
    return WriteWhole(file, xml, "JUnit", error);
}

int WriteJsonReport(const fs::path& file, const ValidatePlan& plan, const RunInfo& info,
                    const std::vector<CheckOutcome>& all, std::string* error) {
    const Counts c = Count(all);
    double total = 0;
    for (const CheckOutcome& o : all) {
        // Unlike JUnit, this total includes each reduction's time.
        total += o.seconds + o.reduced.seconds;
    }
    // The report's seed is the first outcome's; the plan's seed is used only when no check ran.
    const std::optional<uint32_t> seed = all.empty() ? plan.seed : all.front().seed;
    std::string json = "{\n";
    json += "  \"format\": \"menuhost-validate-report\",\n";
    json += "  \"version\": 1,\n";
    json += "  \"menuhost\": " + JsonText(kVersion) + ",\n";
    json += "  \"library\": " + JsonText(info.library.string()) + ",\n";
    json += "  \"plugin\": " + JsonText(info.plugin) + ",\n";
    json += "  \"screen\": " + JsonText(plan.screen) + ",\n";
    json += "  \"game\": " + JsonText(plan.game.string()) + ",\n";
    json += Format("  \"strictness\": %d,\n", plan.strictness);
    json += Format("  \"budget_seconds\": %.6g,\n", plan.budget);
    json += "  \"seed\": " + (seed ? std::to_string(*seed) : std::string("null")) + ",\n";
    json += Format("  \"repeat\": %d,\n", info.repeat);
    json += Format("  \"status\": %d,\n", RunStatus(all));
    json += Format("  \"summary\": {\"checks\": %zu, \"passed\": %zu, \"passed_with_notes\": %zu, "
                   "\"skipped\": %zu, \"failed\": %zu, \"crashed\": %zu, \"timed_out\": %zu},\n",
                   all.size(), c.Of(Verdict::kPassed), c.Of(Verdict::kPassedWithNotes),
                   c.Of(Verdict::kSkipped), c.Of(Verdict::kFailed), c.Of(Verdict::kCrashed),
                   c.Of(Verdict::kTimedOut));
    // SCRIPT is a placeholder for a file of steps; each failure's own command follows under
    // reduced_replay.
    json += "  \"replay_command\": " + JsonText(MenuhostCommand(info, "SCRIPT")) + ",\n";
    json += Format("  \"seconds\": %.3f,\n", total);
    json += "  \"checks\": [";
    for (size_t i = 0; i < all.size(); ++i) {
        const CheckOutcome& o = all[i];
        // Each object after the first is preceded by ",\n", and the closing line differs, so a run
        // with no checks gives "checks": [].
        json += i == 0 ? "\n" : ",\n";
        json += "    {\n";
        json += "      \"name\": " + JsonText(o.check->name) + ",\n";
        json += Format("      \"round\": %d,\n", o.round);
        json +=
            "      \"seed\": " + (o.seed ? std::to_string(*o.seed) : std::string("null")) + ",\n";
        json += "      \"outcome\": " + JsonText(VerdictName(o.verdict)) + ",\n";
        json += "      \"reason\": " + JsonTextOrNull(o.reason) + ",\n";
        json += "      \"rule\": " + JsonTextOrNull(o.rule) + ",\n";
        json += "      \"failures\": " + JsonList(o.failures) + ",\n";
        json += "      \"notes\": " + JsonList(o.notes) + ",\n";
        json += "      \"replay\": " + JsonList(o.replay) + ",\n";
        // Only failed, crashed or timed-out checks carry a reduction object; the others get null.
        if (o.Failed()) {
            // Indexed by Ending's value, so these names must follow the order declared in
            // reduce.h: kNotTried, kReduced, kCutShort, kNotReproduced.
            static const char* const kEndings[] = {"not-tried", "reduced", "cut-short",
                                                   "not-reproduced"};
            const ReducedReplay& r = o.reduced;
            json += "      \"reduced_replay\": {\n";
            json += "        \"steps\": " + JsonList(StepsToReplay(o)) + ",\n";
            json += "        \"ending\": " + JsonText(kEndings[static_cast<int>(r.ending)]) + ",\n";
            json += "        \"why\": " + JsonTextOrNull(r.why) + ",\n";
            json += Format("        \"tries\": %zu,\n", r.tries);
            json += Format("        \"seconds\": %.3f,\n", r.seconds);
            // With no steps the command is null, since ReplayCommand needs at least one step.
            json += "        \"command\": " +
                    (StepsToReplay(o).empty() ? std::string("null")
                                              : JsonText(ReplayCommand(StepsToReplay(o), info))) +
                    "\n";
            json += "      },\n";
        } else {
            json += "      \"reduced_replay\": null,\n";
        }
        // The last field, so it has no trailing comma.
        json += Format("      \"seconds\": %.3f\n", o.seconds);
        json += "    }";
    }
    json += all.empty() ? "]\n" : "\n  ]\n";
    json += "}\n";
    return WriteWhole(file, json, "JSON", error);
}

void TextReport::Start(const ValidatePlan& plan, const RunInfo& info) {
    out_ << "menuhost validate: " << info.library.filename().string() << " as screen "
         << plan.screen << " (plug-in " << info.plugin << ") of " << plan.game.string()
         << ", strictness " << plan.strictness << ", " << plan.checks.size() << " check(s)"
         << (plan.inProcess ? ", in this process" : "");
    // Without a seed the checks run in a fixed order; with --repeat, the seed printed is the one
    // the rounds start from.
    if (!plan.seed) {
        out_ << ", fixed order\n";
    } else if (info.repeat > 1) {
        out_ << ", " << info.repeat << " rounds from seed " << *plan.seed << "\n";
    } else {
        out_ << ", seed " << *plan.seed << "\n";
    }
}

void TextReport::Round(const ValidatePlan& plan, const RunInfo& info) {
    out_ << "round " << plan.round << " of " << info.repeat << ", seed "
         << (plan.seed ? std::to_string(*plan.seed) : std::string("none (fixed order)")) << "\n";
}

void TextReport::Outcome(const CheckOutcome& o, const RunInfo& info) {
    // Indexed by verdict value, like Counts. A pass with notes is labelled "passed" too, and its
    // notes are listed under it.
    static const char* const kLabels[] = {"passed", "passed",  "skipped",
                                          "FAILED", "CRASHED", "TIMED OUT"};
    const std::string label =
        Format("  %-9s  %s", kLabels[static_cast<int>(o.verdict)], o.check->name);
    const std::string indent(13, ' ');
    // Failures are listed even with onlyFailed_, which hides only passes and skips.
    if (o.Failed()) {
        out_ << label << ": " << FailureText(o) << "\n";
        const std::vector<std::string>& steps = StepsToReplay(o);
        if (!steps.empty()) {
            out_ << indent << "replay: " << ReplayText(steps) << "\n";
            const std::string about = ReductionText(o);
            if (!about.empty()) {
                // The eight extra spaces match the width of "replay: ", so the note lines up under
                // the steps.
                out_ << indent << "        (" << about << ")\n";
            }
            out_ << indent << "run it: " << ReplayCommand(steps, info) << "\n";
        }
    } else if (!onlyFailed_) {
        if (o.verdict == Verdict::kSkipped) {
            out_ << label << ": " << o.reason << "\n";
        } else {
            out_ << label << " (" << Seconds(o.seconds) << ")\n";
            for (const std::string& note : o.notes) {
                out_ << indent << "note: " << note << "\n";
            }
        }
    }
    // Flushed after each check, so its line shows before the next check starts.
    out_.flush();
}

void TextReport::Finish(const std::vector<CheckOutcome>& outcomes, const RunInfo& info) {
    const Counts c = Count(outcomes);
    out_ << Format("%zu check(s)%s: %zu passed, %zu passed with notes, %zu skipped, %zu failed, "
                   "%zu crashed, %zu timed out\n",
                   outcomes.size(),
                   info.repeat > 1 ? Format(" in %d rounds", info.repeat).c_str() : "",
                   c.Of(Verdict::kPassed), c.Of(Verdict::kPassedWithNotes), c.Of(Verdict::kSkipped),
                   c.Of(Verdict::kFailed), c.Of(Verdict::kCrashed), c.Of(Verdict::kTimedOut));
    // The script hint is printed only when some failure has steps to put in a script.
    if (std::any_of(outcomes.begin(), outcomes.end(), [](const CheckOutcome& o) {
            return o.Failed() && !StepsToReplay(o).empty();
        })) {
        out_ << "To replay a failure, run the command under it, or put its steps in a script, one "
                "a line, and run\n"
             << "  " << MenuhostCommand(info, "SCRIPT") << "\n";
    }
}

} // namespace host
