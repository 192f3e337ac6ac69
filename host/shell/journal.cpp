#include "host/shell/journal.h"

namespace host {

void Journal::Record(std::string line) {
    lines_.push_back(std::move(line));
}

void Journal::Call(std::string line) {
    lines_.push_back(std::move(line));
    // The ledger copies what it reports before any breach line is added after this one.
    ledger_.Called(lines_.back());
}

void Journal::Breach(const std::string& what) {
    breaches_.push_back(what);
    lines_.push_back("BREACH " + what);
}

void Journal::Error(const std::string& what) {
    errors_.push_back(what);
    lines_.push_back("ERROR " + what);
}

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
