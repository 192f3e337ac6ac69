#include "host/validate/report.h"

#include <algorithm>
#include <fstream>
#include <ostream>
#include <system_error>

#include "host/ledger/bounded_text.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// The text of XML character data and attributes: markup escaped; control characters and
// bytes that are not UTF-8 (a plug-in's text may be anything) become '?'.
std::string XmlText(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '"') {
            out += "&quot;";
        } else if (c == '\'') {
            out += "&apos;";
        } else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            out += '?';
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            const size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
            bool ok = n > 0 && c < 0xF5 && i + n <= text.size();
            for (size_t k = 1; ok && k < n; ++k) {
                ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
            }
            if (ok) {
                out.append(text, i, n);
                i += n - 1;
            } else {
                out += '?';
            }
        }
    }
    return out;
}

std::string FailureText(const CheckOutcome& o) {
    std::string text;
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
    return Format("%.3g s", s);
}

} // namespace

int WriteJunitReport(const fs::path& file, const fs::path& library,
                     const std::vector<CheckOutcome>& all, std::string* error) {
    size_t failures = 0;
    double total = 0;
    for (const CheckOutcome& o : all) {
        failures += o.passed ? 0 : 1;
        total += o.seconds;
    }
    const std::string suite = XmlText(library.filename().string());
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml += Format("<testsuites tests=\"%zu\" failures=\"%zu\" errors=\"0\" time=\"%.3f\">\n",
                  all.size(), failures, total);
    xml += Format("  <testsuite name=\"menuhost validate %s\" tests=\"%zu\" failures=\"%zu\" "
                  "errors=\"0\" skipped=\"0\" time=\"%.3f\">\n",
                  suite.c_str(), all.size(), failures, total);
    for (const CheckOutcome& o : all) {
        xml += Format("    <testcase classname=\"validate.%s\" name=\"%s\" time=\"%.3f\"",
                      suite.c_str(), XmlText(o.check->name).c_str(), o.seconds);
        if (o.passed) {
            xml += "/>\n";
            continue;
        }
        const std::string what = FailureText(o);
        xml += ">\n      <failure message=\"" + XmlText(what) + "\">" + XmlText(what) +
               "\nreplay: " + XmlText(ReplayText(o.replay)) + "</failure>\n    </testcase>\n";
    }
    xml += "  </testsuite>\n</testsuites>\n";
    const fs::path temp = file.string() + ".tmp";
    std::error_code ec;
    fs::remove(temp, ec);
    {
        std::ofstream out(temp, std::ios::binary);
        out << xml;
        out.close();
        if (!out) {
            fs::remove(temp, ec);
            *error = "cannot write the JUnit report " + temp.string();
            return 0;
        }
    }
    fs::rename(temp, file, ec);
    if (ec) {
        fs::remove(temp, ec);
        *error = "cannot write the JUnit report " + file.string() + ": " + ec.message();
        return 0;
    }
    return 1;
}

void TextReport::Start(const ValidatePlan& plan, const std::string& plugin,
                       const fs::path& library) {
    out_ << "menuhost validate: " << library.filename().string() << " as screen " << plan.screen
         << " (plug-in " << plugin << ") of " << plan.game.string() << ", strictness "
         << plan.strictness << ", " << plan.checks.size() << " check(s)"
         << (plan.inProcess ? ", in this process" : "") << "\n";
}

void TextReport::Outcome(const CheckOutcome& outcome) {
    if (!outcome.passed) {
        out_ << "  FAILED  " << outcome.check->name << ": " << FailureText(outcome) << "\n"
             << "          replay: " << ReplayText(outcome.replay) << "\n";
    } else if (!onlyFailed_) {
        out_ << "  passed  " << outcome.check->name << " (" << Seconds(outcome.seconds) << ")\n";
    }
    out_.flush();
}

void TextReport::Finish(const std::vector<CheckOutcome>& outcomes, const std::string& plugin,
                        const fs::path& library, const std::string& copyOf) {
    const size_t failed = static_cast<size_t>(std::count_if(
        outcomes.begin(), outcomes.end(), [](const CheckOutcome& x) { return !x.passed; }));
    out_ << Format("%zu check(s): %zu passed, %zu failed\n", outcomes.size(),
                   outcomes.size() - failed, failed);
    if (failed > 0) {
        out_ << "To replay a failure, put its steps in a script, one a line, and run\n"
             << "  menuhost --plugin " << plugin << "=" << library.string() << " --journal full"
             << (copyOf.empty() ? std::string() : " --copy-of " + copyOf) << " SCRIPT\n";
    }
}

} // namespace host
