/*
 * Frames the lines a check's body sends its runner and reads them back: ProtocolLine puts the mark
 * before a message, OneLine keeps a text inside one line and one tab field, and Hear folds each
 * marked line into a HeardOfCheck.
 */
#include "host/validate/child_protocol.h"

#include "host/ledger/bounded_text.h"

namespace host {

namespace {

const std::string_view kMark = "@@validate ";

} // namespace

std::string OneLine(const std::string& text) {
    std::string line = Bounded(text.c_str(), 4000);
    for (char& c : line) {
        if (c == '\n' || c == '\r' || c == '\t') {
            c = ' ';
        }
    }
    return line;
}

std::string ProtocolLine(const std::string& message) {
    return std::string(kMark) + message + "\n";
}

void Hear(HeardOfCheck* heard, std::string_view line) {
    if (line.substr(0, kMark.size()) != kMark) {
        return; // the plug-in's own output
    }
    const std::string body(line.substr(kMark.size()));
    const size_t tab = body.find('\t');
    const std::string word = body.substr(0, tab);
    const std::string rest = tab == std::string::npos ? std::string() : body.substr(tab + 1);
    // Once a failure is heard, neither "begin" nor "step" touches the replay, so it keeps the
    // steps that led to the first failure.
    if (word == "begin") {
        if (heard->failures.empty()) {
            heard->replay.clear();
        }
    } else if (word == "step") {
        const size_t second = rest.find('\t');
        if (heard->failures.empty()) {
            heard->replay.push_back(rest.substr(0, second));
        }
        // The ABOUT field is taken on every step, failed or not, so it names the step running
        // last; "step\tpress 3\tInput" gives the replay "press 3" and about "Input", and with no
        // second tab the whole rest is about.
        heard->about = second == std::string::npos ? rest : rest.substr(second + 1);
    } else if (word == "fail") {
        heard->failures.push_back(rest);
    } else if (word == "refused") {
        heard->failures.push_back(rest);
        heard->refused = true;
    } else if (word == "note") {
        heard->notes.push_back(rest);
    } else if (word == "skip") {
        heard->skipped = rest;
    } else if (word == "unloadable") {
        heard->unloadable = rest;
    } else if (word == "lacks") {
        heard->lacking.push_back(rest);
    } else if (word == "done") {
        heard->done = true;
    }
}

} // namespace host
