// The contract journal: what a plug-in asked of the shell, and the breaches of the contract.
//
// Every service call a plug-in makes is written to the journal as one readable line, so that a
// person (or a test) sees what the screen asked of the shell, in order. A breach is a broken
// promise of the shell contract (a service not released, a document not given back, a directory
// not popped, memory left behind); breaches are also journal lines, and any breach makes the
// session's exit status non-zero. The journal never fails and never throws into a plug-in's call.
//
// A session may stay open for hours: the journal keeps its latest lines only, about
// kKeptBytes of them, once they have been shown (MarkShown); older lines are dropped and counted.
// Breaches, errors and warnings are kept whole.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

#include "host/ledger/bounded_text.h"
#include "host/ledger/contract_ledger.h"

namespace host {

class Journal {
public:
    // Breaches of the contract rules are found by the ledger and written here.
    Journal() : ledger_([this](const ContractFinding& f) { Breach(f.Line()); }) {}
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    ContractLedger& Ledger() { return ledger_; }
    // A call of the plug-in on the shell: recorded like any line, and checked to come while the
    // plug-in is bound.
    void Call(std::string line);
    // One call or event, e.g. "MMG LockPilotRoster -> pilots\roster.ini".
    void Record(std::string line);
    // A breach of the contract: recorded both as a journal line ("BREACH ...") and in Breaches().
    void Breach(const std::string& what);
    // A note from the shell itself (not a plug-in call): a missing table, a navigation.
    void Note(const std::string& line);
    // A failure of the shell itself that the person must know about (a document that could not
    // be written): a journal line "ERROR ..." and an entry in Errors(); also a non-zero exit.
    void Error(const std::string& what);

    // Something in the game folder the shell could not use and went on without (a saved
    // mission, a catalogue entry, a string table, a FIFO where a file belongs): a journal line
    // "WARNING ..." and, once per distinct text, an entry in Warnings(), which the view lists.
    // The text names the file and line and what to do. Warnings do not change the exit status.
    void Warn(const std::string& what);

    // The lines kept, oldest first: every line not yet shown, and the latest of those shown.
    const std::vector<std::string>& Lines() const { return lines_; }
    // Lines recorded and then dropped to keep the journal small.
    size_t Dropped() const { return dropped_; }
    const std::vector<std::string>& Warnings() const { return warnings_; }
    const std::vector<std::string>& Breaches() const { return breaches_; }
    const std::vector<std::string>& Errors() const { return errors_; }
    // Where the lines not yet shown begin in Lines(), and marking them all shown: for a reader
    // that looks at a step's lines in place instead of copying them. Marking may drop the oldest
    // lines, so an index into Lines() holds only until the next MarkShown.
    size_t FirstNew() const { return shown_; }
    void MarkShown();

    // What the kept lines may cost (their bytes and a string each) before the oldest are dropped.
    static constexpr size_t kKeptBytes = 512u * 1024u;

private:
    void Add(std::string line);

    std::vector<std::string> lines_;
    size_t cost_ = 0; // of lines_, as kKeptBytes counts it
    size_t dropped_ = 0;
    std::vector<std::string> breaches_;
    std::vector<std::string> errors_;
    std::vector<std::string> warnings_;
    std::unordered_set<std::string> warned_;
    size_t shown_ = 0;
    ContractLedger ledger_;
};

} // namespace host
