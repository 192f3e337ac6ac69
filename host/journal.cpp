/*
 * Keeps one running list of journal lines, with breaches, errors and warnings also kept in lists
 * of their own; TakeNew hands out only the lines added since its last call.
 */
#include "host/journal.h"

namespace host {

void Journal::Record(const std::string& line) {
    lines_.push_back(line);
}

// The line is also handed to the ledger, which reports a call made after the plug-in has unbound.
void Journal::Call(const std::string& line) {
    Record(line);
    ledger_.Called(line);
}

void Journal::Breach(const std::string& what) {
    breaches_.push_back(what);
    lines_.push_back("BREACH " + what);
}

void Journal::Error(const std::string& what) {
    errors_.push_back(what);
    lines_.push_back("ERROR " + what);
}

// insert answers false for a text already seen, so a repeated warning adds nothing to any list.
void Journal::Warn(const std::string& what) {
    // A damaged file is met again on every visit of its page; it is listed once.
    if (warned_.insert(what).second) {
        warnings_.push_back(what);
        lines_.push_back("WARNING " + what);
    }
}

void Journal::Note(const std::string& line) {
    lines_.push_back("shell: " + line);
}

std::vector<std::string> Journal::TakeNew() {
    std::vector<std::string> out(lines_.begin() + static_cast<std::ptrdiff_t>(shown_),
                                 lines_.end());
    shown_ = lines_.size();
    return out;
}

} // namespace host
