#include "host/shell/journal.h"

namespace host {

namespace {

size_t Cost(const std::string& line) {
    return sizeof(std::string) + line.size();
}

} // namespace

void Journal::Add(std::string line) {
    cost_ += Cost(line);
    lines_.push_back(std::move(line));
}

void Journal::Record(std::string line) {
    Add(std::move(line));
}

void Journal::Call(std::string line) {
    Add(std::move(line));
    // The ledger copies what it reports before any breach line is added after this one.
    ledger_.Called(lines_.back());
}

void Journal::Breach(const std::string& what) {
    breaches_.push_back(what);
    Add("BREACH " + what);
}

void Journal::Error(const std::string& what) {
    errors_.push_back(what);
    Add("ERROR " + what);
}

void Journal::Warn(const std::string& what) {
    // A damaged file is met again on every visit of its page; it is listed once.
    if (warned_.insert(what).second) {
        warnings_.push_back(what);
        Add("WARNING " + what);
    }
}

void Journal::Note(const std::string& line) {
    Add("shell: " + line);
}

void Journal::MarkShown() {
    shown_ = lines_.size();
    if (cost_ <= kKeptBytes) {
        return;
    }
    // Down to half the budget at once, so that the lines kept move once per half budget of new
    // ones, not once per line.
    size_t drop = 0;
    while (drop < lines_.size() && cost_ > kKeptBytes / 2) {
        cost_ -= Cost(lines_[drop++]);
    }
    lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(drop));
    dropped_ += drop;
    shown_ = lines_.size();
}

} // namespace host
