/*
 * Checks a plug-in's calls to the shell against a fixed set of contract rules, keeping what the
 * plug-in holds (services, lent documents, directory pushes, open files, labels, string tables)
 * and turning each broken rule into a finding. Each call-side method checks one call, reports
 * through Report, and answers 1 when the call may go ahead or 0 when it must be refused. Findings
 * are kept in order and also passed to the sink when one is set. At the plug-in's end CloseBooks
 * turns whatever is still held into findings and empties the books for the next run.
 */
#include "host/ledger/contract_ledger.h"

#include <algorithm>

#include "core/text.h"
#include "host/ledger/bounded_text.h"

namespace host {

namespace {

// Service identifiers are four-byte fields in the plug-ins; 16 bytes is more than enough.
constexpr size_t kIdLimit = 16;

// RuleOf indexes this table by the Rule value, so its entries must stay in the order of the Rule
// enum's values. Each entry gives the rule, its id shown after a finding, the rule in words, and
// the message form whose {1} to {9} ComposeMessage fills.
const std::vector<ContractRule> kRules = {
    {Rule::ServiceReleased, "service-released",
     "Every service acquired is released before the plug-in exits.", "{1} did not release {2}"},
    {Rule::ServiceReleaseMatches, "service-release-matches",
     "A release names the identifier and the holder address of an acquisition.",
     "ReleaseService({1}) through a holder that holds no acquisition of it (the identifier and "
     "the holder address must be those of the acquisition)"},
    {Rule::ServiceHolderFree, "service-holder-free",
     "A service is acquired into a holder that holds no other acquisition.",
     "AcquireService({1}) into a holder that still holds {2} (that acquisition is never "
     "released)"},
    {Rule::ServiceHolderIntact, "service-holder-intact",
     "At its release the holder still points at the service it received.",
     "ReleaseService({1}): the holder no longer points at the service"},
    {Rule::CallWhileBound, "call-while-bound",
     "The plug-in calls the shell only between its binding and its unbinding.",
     "{1} after the plug-in unbound (it holds no service)"},
    {Rule::CallArguments, "call-arguments", "Every address and buffer a call needs is given.",
     "{1} without {2}"},
    {Rule::IndexInRange, "index-in-range", "List indexes lie from 0 to the list's count less 1.",
     "{1}: index {2} is outside the list of {3}"},
    {Rule::DocumentGivenBack, "document-given-back",
     "Every document lent (pilot roster, options) is given back before the plug-in exits.",
     "{1} did not give the {2} back ({3})"},
    {Rule::DocumentLentThrough, "document-lent-through",
     "A document is given back once, through the holder it was lent into.",
     "{1} through a holder the {2} was not lent to"},
    {Rule::DocumentHolderIntact, "document-holder-intact",
     "At its return the holder still points at the document it was lent.",
     "{1}: the holder no longer points at the {2}"},
    {Rule::DocumentHolderFree, "document-holder-free",
     "A document is lent into a holder that holds no loan of it yet.",
     "{1} into a holder that already holds the {2}"},
    {Rule::RosterSingleLock, "roster-single-lock",
     "The pilot roster is not locked again while it is locked.",
     "{1} while the roster is still locked"},
    {Rule::DirectoryPopped, "directory-popped",
     "Every PushDirectory is popped before the plug-in exits.",
     "{1} pushed {2} and did not pop {3}"},
    {Rule::DirectoryPushedFirst, "directory-pushed-first",
     "PopDirectory pops a directory that was pushed.",
     "FMG PopDirectory without a pushed directory"},
    {Rule::FileClosed, "file-closed", "Every file opened is closed before the plug-in exits.",
     "{1} left file handle {2} open ({3})"},
    {Rule::FileHandleOpen, "file-handle-open", "File calls name a handle that is open.",
     "{1}({2}): no file is open under that handle"},
    {Rule::LabelDestroyed, "label-destroyed",
     "Every label created is destroyed before the plug-in exits.",
     "{1} left label {2} undestroyed"},
    {Rule::LabelAlive, "label-alive", "A label is used and destroyed only while it is alive.",
     "{1} of a label the display did not make or already destroyed"},
    {Rule::TableUnloaded, "table-unloaded",
     "Every string table loaded is unloaded as often before the plug-in exits.",
     "{1} loaded string table {2} and did not unload it"},
    {Rule::TableLoadedFirst, "table-loaded-first",
     "A string table is unloaded only while it is loaded.",
     "TXT UnloadStringTable({1}) of a table not loaded"},
    {Rule::MemoryFreeAtReleaseTag, "memory-free-at-release-tag",
     "No block is live under a module tag at its ReleaseTag.",
     "tagged memory still live at ReleaseTag({1}): {2}"},
    {Rule::MemoryFreeAtExit, "memory-free-at-exit",
     "No tagged memory is left once the plug-in has exited.",
     "{1} left tagged memory after ExitMenuCode ({2}): {3}"},
    {Rule::MemoryFreeKnown, "memory-free-known",
     "MEM Free takes only a live block that MEM gave out.",
     "MEM Free of a block the shell did not give out or already took back"},
    {Rule::MemoryReservedZero, "memory-reserved-zero",
     "The two reserved arguments of MEM Allocate are 0.",
     "MEM Allocate({1}, {2}, {3}, {4}): the two reserved arguments must be 0"},
    {Rule::ScreenHandedOver, "screen-handed-over", "InitMenuCode hands over a screen.",
     "InitMenuCode of {1} did not hand over a screen"},
};

// The words a finding about a lent document uses: its name, and the unfinished call pairing named
// in a DocumentGivenBack finding.
struct DocumentWords {
    const char* name;
    const char* giveBack; // how the loan should have ended
};

// Any kind other than PilotRoster gets the options document's words.
DocumentWords WordsFor(LentDocument kind) {
    return kind == LentDocument::PilotRoster
               ? DocumentWords{"pilot roster", "LockPilotRoster without UnlockPilotRoster"}
               : DocumentWords{"options document",
                               "GetOptions without ReleaseOptions or CommitOptions"};
}

} // namespace

const std::vector<ContractRule>& ContractRules() {
    return kRules;
}

const ContractRule& RuleOf(Rule rule) {
    return kRules[static_cast<size_t>(rule)];
}

// Fills {1} to {9} with details[0] to details[8]; a number with no detail becomes empty, and any
// other brace is copied. CallArguments with {"AcquireService(\"X\")", "a holder"} gives
// AcquireService("X") without a holder.
std::string ComposeMessage(Rule rule, const std::vector<std::string>& details) {
    const std::string form = RuleOf(rule).message;
    std::string out;
    for (size_t i = 0; i < form.size(); ++i) {
        if (form[i] == '{' && i + 2 < form.size() && form[i + 1] >= '1' && form[i + 1] <= '9' &&
            form[i + 2] == '}') {
            const size_t n = static_cast<size_t>(form[i + 1] - '1');
            out += n < details.size() ? details[n] : std::string();
            i += 2;
        } else {
            out += form[i];
        }
    }
    return out;
}

// The rule's id follows the message, as in "... without a holder [call-arguments]".
std::string ContractFinding::Line() const {
    return message + " [" + rule->id + "]";
}

// The finding points at its kRules entry, which lives as long as the program, so no copy of the
// rule is needed.
ContractFinding ContractLedger::Make(Rule rule, const std::vector<std::string>& details) const {
    return ContractFinding{&RuleOf(rule), ComposeMessage(rule, details)};
}

// The finding is stored before the sink sees it, and the sink gets the stored copy.
void ContractLedger::Report(Rule rule, const std::vector<std::string>& details) {
    findings_.push_back(Make(rule, details));
    if (sink_) {
        sink_(findings_.back());
    }
}

// A linear search over every finding kept so far, including those CloseBooks added.
bool ContractLedger::Fired(Rule rule) const {
    return std::any_of(findings_.begin(), findings_.end(),
                       [&](const ContractFinding& f) { return f.rule->rule == rule; });
}

// ---- services ------------------------------------------------------------------------------

int ContractLedger::Acquired(const char* id, const void* holder, const void* service) {
    // Without a holder nothing is recorded and the call is refused.
    if (holder == nullptr) {
        Report(Rule::CallArguments, {"AcquireService(" + Quote(id, kIdLimit) + ")", "a holder"});
        return 0;
    }
    // Every acquisition already in this holder is reported, one finding each, but the new one is
    // still recorded beside it.
    for (const Acquisition& a : held_) {
        if (a.holder == holder) {
            Report(Rule::ServiceHolderFree, {Quote(id, kIdLimit), a.id});
        }
    }
    // An acquisition the shell answered with no service is not recorded, though the call still
    // counts as done; only a recorded one marks the plug-in as bound.
    if (service != nullptr) {
        held_.push_back(Acquisition{Bounded(id, kIdLimit), holder, service});
        everBound_ = true;
    }
    return 1;
}

int ContractLedger::Released(const char* id, const void* holder, const void* pointed,
                             bool offered) {
    if (holder == nullptr) {
        Report(Rule::CallArguments, {"ReleaseService(" + Quote(id, kIdLimit) + ")", "a holder"});
        return 0;
    }
    // The identifier is compared as read within kIdLimit bytes, the same way it was stored at
    // acquisition, and it must come with the same holder address.
    const std::string name = Bounded(id, kIdLimit);
    auto it = std::find_if(held_.begin(), held_.end(), [&](const Acquisition& a) {
        return a.id == name && a.holder == holder;
    });
    if (it != held_.end()) {
        // A holder that no longer points at its service is reported, but the acquisition still
        // ends and the release goes ahead.
        if (pointed != it->service) {
            Report(Rule::ServiceHolderIntact, {name});
        }
        held_.erase(it);
        return 1;
    }
    if (pointed == nullptr && !offered) {
        return 0; // giving back what the shell answered with none is harmless
    }
    // Any other unmatched release is reported, refused, and leaves the books unchanged.
    Report(Rule::ServiceReleaseMatches, {Quote(id, kIdLimit)});
    return 0;
}

void ContractLedger::Called(const std::string& call) {
    // Nothing is reported before the first recorded acquisition; after it, every call made while
    // no service is held is reported.
    if (everBound_ && held_.empty()) {
        Report(Rule::CallWhileBound, {call});
    }
}

// ---- documents -----------------------------------------------------------------------------

int ContractLedger::Lent(LentDocument kind, const char* call, const void* holder,
                         const void* document) {
    if (holder == nullptr) {
        Report(Rule::CallArguments, {call, "a holder"});
        return 0;
    }
    // A second roster lock while one is outstanding is reported but still goes on to be recorded,
    // unless the same holder stops it below.
    if (kind == LentDocument::PilotRoster && Outstanding(kind) > 0) {
        Report(Rule::RosterSingleLock, {call});
    }
    // A second loan of the same kind into the same holder is reported and not recorded, yet the
    // call is allowed; the first loan stays the one that must be given back.
    for (const Loan& loan : loans_) {
        if (loan.kind == kind && loan.holder == holder) {
            Report(Rule::DocumentHolderFree, {call, WordsFor(kind).name});
            return 1;
        }
    }
    loans_.push_back(Loan{kind, holder, document});
    return 1;
}

int ContractLedger::GivenBack(LentDocument kind, const char* call, const void* holder,
                              const void* pointed) {
    // A null holder never matches, so giving back without a holder is reported as not lent through
    // it.
    auto it = std::find_if(loans_.begin(), loans_.end(), [&](const Loan& loan) {
        return holder != nullptr && loan.kind == kind && loan.holder == holder;
    });
    if (it == loans_.end()) {
        Report(Rule::DocumentLentThrough, {call, WordsFor(kind).name});
        return 0;
    }
    // A changed holder is reported, but the loan is still ended so it is not reported again at the
    // end.
    if (pointed != it->document) {
        Report(Rule::DocumentHolderIntact, {call, WordsFor(kind).name});
    }
    loans_.erase(it);
    return 1;
}

// Counts the loans of one kind; only the roster check in Lent uses it here.
size_t ContractLedger::Outstanding(LentDocument kind) const {
    return static_cast<size_t>(std::count_if(loans_.begin(), loans_.end(),
                                             [&](const Loan& loan) { return loan.kind == kind; }));
}

// ---- directories, files, labels, tables ----------------------------------------------------

int ContractLedger::Popped() {
    // Popping more often than pushing is reported and refused, so the count never goes below zero.
    if (pushes_ == 0) {
        Report(Rule::DirectoryPushedFirst);
        return 0;
    }
    pushes_--;
    return 1;
}

int ContractLedger::FileIsOpen(const char* call, int32_t handle) {
    // files_ is keyed by handle; an unknown handle is reported under the name of the call that
    // used it.
    if (files_.count(handle) == 0) {
        Report(Rule::FileHandleOpen, {call, std::to_string(handle)});
        return 0;
    }
    return 1;
}

int ContractLedger::Closed(const char* call, int32_t handle) {
    // Closing an unknown handle is reported as FileHandleOpen by FileIsOpen, not as a separate
    // rule.
    if (FileIsOpen(call, handle) == 0) {
        return 0;
    }
    files_.erase(handle);
    return 1;
}

void ContractLedger::LabelMade(const void* label, const char* text) {
    // The label's text, quoted at up to 1024 bytes, is what a LabelDestroyed finding shows; a
    // label made again at the same address replaces the earlier text.
    labels_[label] = Quote(text, 1024);
}

int ContractLedger::LabelIsAlive(const char* call, const void* label) {
    // A null label is reported like one never made or already destroyed.
    if (label == nullptr || labels_.count(label) == 0) {
        Report(Rule::LabelAlive, {call});
        return 0;
    }
    return 1;
}

int ContractLedger::LabelDestroyed(const char* call, const void* label) {
    if (LabelIsAlive(call, label) == 0) {
        return 0;
    }
    labels_.erase(label);
    return 1;
}

void ContractLedger::TableLoaded(const char* file) {
    // Names are read within kPluginTextLimit bytes and folded by FoldedCase, so spellings that
    // folding makes equal count as one table; each load adds one to its count.
    tables_[FoldedCase(Bounded(file))]++;
}

int ContractLedger::TableUnloaded(const char* file) {
    auto it = tables_.find(FoldedCase(Bounded(file)));
    // An unload with no count left is reported and refused; a count reaching zero removes the
    // table, so a later unload of it is reported too.
    if (it == tables_.end() || it->second <= 0) {
        Report(Rule::TableLoadedFirst, {Quote(file)});
        return 0;
    }
    if (--it->second == 0) {
        tables_.erase(it);
    }
    return 1;
}

// ---- arguments -----------------------------------------------------------------------------

int ContractLedger::InRange(const std::string& call, int32_t index, int32_t count) {
    // The range is 0 to count less 1: index 3 in a list of 3 is reported as outside it, and any
    // index is outside a list of 0 or fewer.
    if (index < 0 || index >= count) {
        Report(Rule::IndexInRange, {call, std::to_string(index), std::to_string(count)});
        return 0;
    }
    return 1;
}

int ContractLedger::ReservedZero(uint32_t size, int32_t zero1, int32_t zero2, const char* tag) {
    if (zero1 != 0 || zero2 != 0) {
        // The tag is quoted at 8 bytes at most.
        Report(Rule::MemoryReservedZero,
               {std::to_string(size), std::to_string(zero1), std::to_string(zero2), Quote(tag, 8)});
        return 0;
    }
    return 1;
}

// ---- the end of a plug-in's life -----------------------------------------------------------

std::vector<ContractFinding> ContractLedger::Pending(const std::string& who) const {
    // Builds, without recording, one finding for each thing still held, in this order: services,
    // loans, pushed directories, open files, labels, loaded tables.
    std::vector<ContractFinding> out;
    for (const Acquisition& a : held_) {
        out.push_back(Make(Rule::ServiceReleased, {who, a.id}));
    }
    for (const Loan& loan : loans_) {
        const DocumentWords words = WordsFor(loan.kind);
        out.push_back(Make(Rule::DocumentGivenBack, {who, words.name, words.giveBack}));
    }
    if (pushes_ > 0) {
        // Two pushes left give "pushed 2 directories and did not pop them"; one gives "pushed 1
        // directory and did not pop it".
        const bool one = pushes_ == 1;
        out.push_back(Make(Rule::DirectoryPopped,
                           {who, std::to_string(pushes_) + (one ? " directory" : " directories"),
                            one ? "it" : "them"}));
    }
    for (const auto& [handle, name] : files_) {
        out.push_back(Make(Rule::FileClosed, {who, std::to_string(handle), name}));
    }
    for (const auto& [label, text] : labels_) {
        out.push_back(Make(Rule::LabelDestroyed, {who, text}));
    }
    for (const auto& [table, count] : tables_) {
        // Tables reaching zero are erased in TableUnloaded, so each remaining entry has a count
        // above zero.
        if (count > 0) {
            out.push_back(Make(Rule::TableUnloaded, {who, table}));
        }
    }
    return out;
}

void ContractLedger::CloseBooks(const std::string& who) {
    // Each pending finding is recorded and passed to the sink in Pending's order before the books
    // are emptied.
    for (ContractFinding& finding : Pending(who)) {
        findings_.push_back(std::move(finding));
        if (sink_) {
            sink_(findings_.back());
        }
    }
    // everBound_ is not cleared here, so once a service has been recorded, any later call with no
    // service held is still reported by Called.
    held_.clear();
    loans_.clear();
    pushes_ = 0;
    files_.clear();
    labels_.clear();
    tables_.clear();
}

} // namespace host
