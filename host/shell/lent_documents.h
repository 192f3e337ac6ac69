// The documents the shell lends a plug-in (the pilot roster, the options): each lent into a
// holder and given back through it, with the contract ledger keeping who holds what.
//
// A document given back has every block reachable from it (sections, values, list nodes) moved to
// the host's memory tag, because those blocks belong to the shell from then on.
#pragma once

#include <cstddef>
#include <string>

#include "core/config_document.h"
#include "host/shell/journal.h"
#include "host/shell/memory_service.h"

namespace host {

// Moves every block reachable from the document (section and value records, list nodes) to the
// host's tag. Returns how many blocks changed hands.
size_t AdoptDocument(HostMemory* memory, ConfigDocument* document);

// One lent document; the ledger keeps who holds it.
class DocumentLender {
public:
    DocumentLender(Journal* journal, HostMemory* memory, LentDocument kind)
        : journal_(journal), memory_(memory), kind_(kind) {}

    void SetDocument(ConfigDocument* document) { document_ = document; }
    ConfigDocument* Document() const { return document_; }
    // Lends the document into *holder (journaled under `call`).
    void Lend(const char* call, ConfigDocument** holder);
    // Takes it back from *holder; 1 when the holder held it.
    int TakeBack(const char* call, ConfigDocument** holder);
    // When the plug-in has ended with the document still lent, the shell takes it back: the
    // blocks the plug-in added become the shell's.
    void Settle();

private:
    Journal* journal_;
    HostMemory* memory_;
    LentDocument kind_;
    ConfigDocument* document_ = nullptr;
};

// Loads a document the shell lends from `path` into `doc` (`relative`, its path in the game
// folder, names it in the journal): a file that does not exist yet makes an empty document that
// its first save creates. 1 when done; 0 with a message naming the file, the line and what to do
// (a document that could not be read completely is never lent, nor written back).
[[nodiscard]] int LoadLentDocument(const std::string& path, const std::string& relative,
                                   int addMissing, ConfigDocument* doc, Journal* journal,
                                   std::string* error);

} // namespace host
