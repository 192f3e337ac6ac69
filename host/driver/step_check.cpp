/*
 * Checks a step's words against the usage text of its table row before the step runs. CheckStep
 * looks the step up and, for expect, gets the check's own usage through FindExpectation. StepSlots
 * cuts that usage into slots after the naming words. UsageProblem then compares the word count
 * with the required and optional slots, and each word with its slot's alternatives through Fits.
 * Last, every word in a SCREEN slot must name one of the shell's screens. Only the first problem
 * found is returned.
 */
#include "host/driver/step_check.h"

#include <cctype>
#include <set>
#include <vector>

#include "host/driver/expectations.h"
#include "host/ledger/bounded_text.h"
#include "host/shell/typed_text.h"

namespace host {

namespace {

using Slot = UsageSlot;

// Cuts a usage into one slot per space-separated token, dropping the first `skip` tokens (the
// names). Runs of spaces make no slot, because `at` counts only tokens that have text. A bracketed
// token is optional and loses its brackets before the split at "|". For "select SUB LIST
// ROW|"TEXT"" with skip 1, the slots are SUB, LIST, and one slot with the alternatives ROW and
// "TEXT".
std::vector<Slot> Slots(const std::string& usage, size_t skip) {
    std::vector<Slot> slots;
    size_t at = 0;
    for (size_t i = 0; i < usage.size();) {
        while (i < usage.size() && usage[i] == ' ') {
            ++i;
        }
        const size_t start = i;
        while (i < usage.size() && usage[i] != ' ') {
            ++i;
        }
        if (start == i || at++ < skip) {
            continue;
        }
        Slot slot;
        std::string token = usage.substr(start, i - start);
        slot.shown = token;
        if (token.size() >= 2 && token.front() == '[' && token.back() == ']') {
            slot.optional = true;
            token = token.substr(1, token.size() - 2);
        }
        // With no bar left, find gives npos and substr takes the rest, so a token without "|"
        // becomes a single alternative.
        for (size_t from = 0;;) {
            const size_t bar = token.find('|', from);
            slot.alternatives.push_back(token.substr(from, bar - from));
            if (bar == std::string::npos) {
                break;
            }
            from = bar + 1;
        }
        slots.push_back(slot);
    }
    return slots;
}

// Value names whose word must parse as a whole number; N is checked apart because it must also not
// be negative.
const std::set<std::string> kNumbers = {"ID",  "CODE", "FLAG",  "FLAGS", "KIND",
                                        "SUB", "LIST", "INDEX", "ROW",   "VALUE"};

// Whether `word` may stand where `alternative` is; `why` says what it takes when not.
bool Fits(const std::string& alternative, const std::string& word, std::string* why) {
    // A fixed word fits in any letter case, since the word is lowered first ("ON" fits "on"). A
    // quoted name, SCREEN or any other capitals accept every word and leave `why` empty; CheckStep
    // looks SCREEN up in the shell later.
    int32_t number = 0;
    if (IsFixedWord(alternative)) {
        *why = "\"" + alternative + "\"";
        return Lower(word) == alternative;
    }
    if (alternative == "N") {
        *why = "a number of 0 or more for N";
        return ParseInt(word, &number) && number >= 0;
    }
    if (kNumbers.count(alternative) != 0) {
        *why = "a number for " + alternative;
        return ParseInt(word, &number);
    }
    return true;
}

// "ID", "LIST and ROW|\"TEXT\"", "SUB, LIST and ROW".
std::string Joined(const std::vector<Slot>& slots, size_t from, size_t to) {
    std::string text;
    for (size_t i = from; i < to; ++i) {
        text += (i == from ? "" : i + 1 == to ? " and " : ", ") + slots[i].shown;
    }
    return text;
}

// What is wrong with `a` for the usage's slots (its first `skip` words are the step's, or the
// check's, name); empty when the words fit.
std::string UsageProblem(const std::string& name, const std::vector<Slot>& slots, size_t skip,
                         const StepWords& a) {
    // The missing-words message names the slots from the first one not given through the last
    // required one. For example, "select 6" gives 1 of 3 required words and reads "select needs
    // LIST and ROW|"TEXT"".
    size_t required = 0;
    for (const Slot& slot : slots) {
        required += slot.optional ? 0 : 1;
    }
    const size_t given = a.size() - skip;
    if (given < required) {
        return name + " needs " + Joined(slots, given, required);
    }
    if (given > slots.size()) {
        return Format(
            "%s takes %s; %s is one word too many", name.c_str(),
            slots.empty() ? "no word after it"
                          : ("at most " + Joined(slots, 0, slots.size())).c_str(),
            Quote(a[skip + slots.size()].c_str(), a[skip + slots.size()].size() + 1).c_str());
    }
    // A word fits when any alternative takes it, and the alternatives' needs are joined with "or".
    // Once one alternative fits, the rest are not tried and no message is built. "key x" gets "key
    // takes a number for CODE there", followed by the quoted x.
    for (size_t i = 0; i < given; ++i) {
        const std::string& word = a[skip + i];
        std::string takes;
        bool fits = false;
        for (const std::string& alternative : slots[i].alternatives) {
            std::string why;
            fits = fits || Fits(alternative, word, &why);
            if (!why.empty()) {
                takes += (takes.empty() ? "" : " or ") + why;
            }
        }
        if (!fits) {
            return name + " takes " + takes + " there, not " + Quote(word.c_str(), word.size() + 1);
        }
    }
    return std::string();
}

} // namespace

// True only for a nonempty run of small letters: "on" is fixed, while "ROW", "N" and a quoted name
// are not.
bool IsFixedWord(const std::string& alternative) {
    for (char c : alternative) {
        if (!std::islower(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return !alternative.empty();
}

// The expect row has no run function, so its usage is replaced by the check's usage that the
// second word names. `*named` then becomes 2, so both naming words are skipped. `*slots` is left
// untouched whenever false is returned.
bool StepSlots(const StepWords& a, std::vector<UsageSlot>* slots, size_t* named) {
    const StepRow* row = a.empty() ? nullptr : FindStep(a[0]);
    if (row == nullptr) {
        return false;
    }
    std::string usage = row->usage;
    *named = 1;
    if (row->run == nullptr) {
        std::string what;
        if (a.size() < 2 || !FindExpectation(a[1], &usage, &what)) {
            return false;
        }
        *named = 2;
    }
    *slots = Slots(usage, *named);
    return true;
}

std::string CheckStep(const StepWords& a, const GameShell& shell, bool inScript) {
    if (a.empty()) {
        return std::string();
    }
    const StepRow* row = FindStep(a[0]);
    if (row == nullptr) {
        const std::string near = Nearest(a[0], StepNames());
        return "unknown step \"" + a[0] + "\"; " +
               (near.empty() ? std::string() : "did you mean " + near + "? ") +
               (inScript ? "menuhost --help lists the steps" : "type help for the list");
    }
    if (row->run == nullptr) {
        const std::string unknown = UnknownExpectation(a);
        if (!unknown.empty()) {
            return unknown;
        }
    }
    std::vector<Slot> slots;
    size_t named = 1;
    StepSlots(a, &slots, &named);
    std::string usage = row->usage;
    std::string what = row->what;
    std::string name = row->name;
    // For expect, the message shows the check's usage and description, and names it "expect
    // <check>".
    if (named == 2) {
        FindExpectation(a[1], &usage, &what);
        name += " " + Lower(a[1]);
    }
    const std::string problem = UsageProblem(name, slots, named, a);
    if (!problem.empty()) {
        return problem + "; usage: " + usage + "  (" + what + ")";
    }
    // The screens are known once the game folder is open.
    for (size_t i = 0; i < slots.size() && named + i < a.size(); ++i) {
        if (slots[i].alternatives.front() == "SCREEN" &&
            shell.FindScreen(a[named + i]) == nullptr) {
            return shell.UnknownScreen(a[named + i]);
        }
    }
    return std::string();
}

} // namespace host
