// The contract ledger: every promise of the shell contract that a shell can check of a plug-in,
// each one rule with an id, a one-line description and the message it reports, and the books the
// rules are kept against. menuhost's services and the tests' fake shell both record into a
// ledger, so a rule is written once and judged the same way by both.
//
// What it keeps: the acquisitions not yet released (identifier, holder address), the documents
// lent and to which holders, the depth of the directory stack, the open file handles, the labels
// alive, the string tables loaded, and whether the plug-in is bound (holds any acquisition).
// What it never does: touch a plug-in's memory or the shell's resources. It answers whether a call
// matched its books; the shell does the work (clears the holder, closes the file) itself.
//
// Every breach goes to the sink given at construction (a journal, a list of problems) as a
// finding: the rule and its message with the details filled in. Texts from a plug-in are read
// bounded and quoted here, so both shells word a breach alike.
//
// Results: a call that is checked answers 1 when it matched the books and 0 when it broke a rule
// (the breach is then reported to the sink); counts answer what the books hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace host {

enum class Rule {
    ServiceReleased,
    ServiceReleaseMatches,
    ServiceHolderFree,
    ServiceHolderIntact,
    CallWhileBound,
    CallArguments,
    IndexInRange,
    DocumentGivenBack,
    DocumentLentThrough,
    DocumentHolderIntact,
    DocumentHolderFree,
    RosterSingleLock,
    DirectoryPopped,
    DirectoryPushedFirst,
    FileClosed,
    FileHandleOpen,
    LabelDestroyed,
    LabelAlive,
    TableUnloaded,
    TableLoadedFirst,
    MemoryFreeAtReleaseTag,
    MemoryFreeAtExit,
    MemoryFreeKnown,
    MemoryReservedZero,
    ScreenHandedOver,
};

struct ContractRule {
    Rule rule;
    const char* id;          // stable, e.g. "service-released"
    const char* description; // the promise, one line
    const char* message;     // what a breach reports; {1}, {2}, {3} stand for its details
};

// Every rule, in the order of `Rule`.
const std::vector<ContractRule>& ContractRules();
const ContractRule& RuleOf(Rule rule);
// The rule's message with {1}.. replaced by `details` (a missing detail leaves "").
std::string ComposeMessage(Rule rule, const std::vector<std::string>& details);

struct ContractFinding {
    const ContractRule* rule;
    std::string message;
    // "message [rule-id]", as the shells show it.
    std::string Line() const;
};

// The documents a shell lends.
enum class LentDocument { PilotRoster, Options };

class ContractLedger {
public:
    using Sink = std::function<void(const ContractFinding&)>;
    explicit ContractLedger(Sink sink = nullptr) : sink_(std::move(sink)) {}

    // Reports one breach of `rule`.
    void Report(Rule rule, const std::vector<std::string>& details = {});
    const std::vector<ContractFinding>& Findings() const { return findings_; }
    bool Fired(Rule rule) const;

    // ---- services. `id` as the plug-in passed it (read at most 16 bytes).
    // An AcquireService that answered `service` into `holder`. 0 (reported) without a holder;
    // an answer of none is not kept (there is nothing to release).
    int Acquired(const char* id, const void* holder, const void* service);
    // A ReleaseService. `pointed` is what the holder holds now; `offered` says whether the shell
    // hands out this id at all. 1 when it matched an acquisition (then forgotten); 0 otherwise,
    // reported unless it gives back a service the shell never supplied.
    int Released(const char* id, const void* holder, const void* pointed, bool offered);
    // A call of the plug-in on a service or on an object one handed out, as the shell's journal
    // words it. Reported once the plug-in has unbound (holds nothing after holding something).
    void Called(const std::string& call);
    size_t Acquisitions() const { return held_.size(); }

    // ---- documents lent into a holder and given back through it.
    // 0 (reported) without a holder. `document` is what the holder receives.
    int Lent(LentDocument kind, const char* call, const void* holder, const void* document);
    // 1 when `holder` was lent the document (then forgotten); `pointed` is what it holds now.
    // Reports a return through another holder, and a holder that no longer points at its loan.
    int GivenBack(LentDocument kind, const char* call, const void* holder, const void* pointed);
    size_t Outstanding(LentDocument kind) const;

    // ---- directory stack
    void Pushed() { pushes_++; }
    // 1 when a push was there to pop, else reported.
    int Popped();
    size_t PushDepth() const { return pushes_; }

    // ---- files
    void Opened(int32_t handle, const std::string& name) { files_[handle] = name; }
    // 1 when `handle` is open, else reported under `call`.
    int FileIsOpen(const char* call, int32_t handle);
    // 1 when `handle` was open (then forgotten), else reported.
    int Closed(const char* call, int32_t handle);
    size_t OpenFiles() const { return files_.size(); }

    // ---- labels
    // `text` as the plug-in described it (read at most 1024 bytes).
    void LabelMade(const void* label, const char* text);
    // 1 when `label` is alive, else reported under `call`.
    int LabelIsAlive(const char* call, const void* label);
    // 1 when `label` was alive (then forgotten), else reported.
    int LabelDestroyed(const char* call, const void* label);
    size_t LiveLabels() const { return labels_.size(); }

    // ---- string tables (names ignore letter case)
    void TableLoaded(const char* file);
    // 1 when the table was loaded, else reported.
    int TableUnloaded(const char* file);

    // ---- arguments
    // 1 when `index` lies in [0, count), else reported under `call`.
    int InRange(const std::string& call, int32_t index, int32_t count);
    // The reserved arguments of MEM Allocate; 1 when both are 0, else reported.
    int ReservedZero(uint32_t size, int32_t zero1, int32_t zero2, const char* tag);

    // What the plug-in still holds (acquisitions, loans, pushes, files, labels, tables), each as
    // the finding it is once `who` has exited. Nothing is reported or forgotten.
    std::vector<ContractFinding> Pending(const std::string& who) const;
    // Reports everything Pending() lists and forgets it: the books start again.
    void CloseBooks(const std::string& who);

private:
    struct Acquisition {
        std::string id;
        const void* holder;
        const void* service;
    };
    struct Loan {
        LentDocument kind;
        const void* holder;
        const void* document;
    };
    ContractFinding Make(Rule rule, const std::vector<std::string>& details) const;

    Sink sink_;
    std::vector<ContractFinding> findings_;
    std::vector<Acquisition> held_;
    bool everBound_ = false;
    std::vector<Loan> loans_;
    size_t pushes_ = 0;
    std::map<int32_t, std::string> files_;
    std::map<const void*, std::string> labels_;
    std::map<std::string, int> tables_; // folded name -> loads minus unloads
};

} // namespace host
