/*
 * Lends a shell-owned configuration document into a plug-in's holder and takes it back, with the
 * journal's ledger approving each step. On every take-back, and in Settle while the document is
 * still out, AdoptDocument retags the blocks reachable from the document to the host tag.
 * LoadLentDocument fills the document beforehand, and a missing file gives an empty one.
 */
#include "host/shell/lent_documents.h"

#include "host/ini/ini_document.h"

namespace host {

size_t AdoptDocument(HostMemory* memory, ConfigDocument* document) {
    if (memory == nullptr || document == nullptr) {
        return 0;
    }
    size_t moved = 0;
    // Counts a block only when the memory service knows it and it was under another tag; blocks
    // the service never gave out, or ones already under the host tag, add nothing.
    auto adopt = [&](const void* block) {
        bool changed = false;
        if (block != nullptr && memory->Retag(block, kHostTag, &changed) != 0 && changed) {
            moved++;
        }
    };
    for (CursorListNode* n = document->sections.head; n != nullptr; n = n->next) {
        adopt(n);
        auto* section = reinterpret_cast<ConfigSection*>(n->value);
        if (section == nullptr) {
            continue;
        }
        adopt(section);
        for (CursorListNode* v = section->values.head; v != nullptr; v = v->next) {
            adopt(v);
            // The list node and the value record it points to are separate blocks, so both are
            // retagged.
            adopt(reinterpret_cast<const void*>(v->value));
        }
    }
    adopt(document->strings.start);
    return moved;
}

void DocumentLender::Lend(const char* call, ConfigDocument** holder) {
    // A zero from the ledger means it refused the loan, and the holder is left untouched.
    if (journal_->Ledger().Lent(kind_, call, holder, document_) == 0) {
        return;
    }
    *holder = document_;
    journal_->Call(Format("%s -> %s", call,
                          document_ != nullptr ? document_->fileName : "none (no document)"));
}

int DocumentLender::TakeBack(const char* call, ConfigDocument** holder) {
    // The holder is dereferenced only when non-null; the ledger checks what it pointed to against
    // the lent document.
    const ConfigDocument* pointed = holder != nullptr ? *holder : nullptr;
    if (journal_->Ledger().GivenBack(kind_, call, holder, pointed) == 0) {
        return 0;
    }
    *holder = nullptr;
    const size_t moved = AdoptDocument(memory_, document_);
    journal_->Call(moved > 0 ? Format("%s (%zu block(s) the plug-in added now belong to the "
                                      "shell)",
                                      call, moved)
                             : std::string(call));
    return 1;
}

void DocumentLender::Settle() {
    // Runs only while the ledger still counts the document as lent; the plug-in's holder is not
    // cleared here.
    if (journal_->Ledger().Outstanding(kind_) > 0) {
        AdoptDocument(memory_, document_);
    }
}

int LoadLentDocument(const std::string& path, const std::string& relative, int addMissing,
                     ConfigDocument* doc, Journal* journal, std::string* error) {
    // A path as long as fileName's capacity leaves no byte for the terminating NUL, so it is
    // rejected before any loading.
    if (path.size() >= sizeof doc->fileName) {
        *error = path + ": the path is longer than a document's 259-byte file name; move the "
                        "game folder to a shorter path";
        return 0;
    }
    const IniResult r = LoadIniDocument(path.c_str(), addMissing, doc);
    if (r.ok) {
        return 1;
    }
    if (r.notFound) {
        // A document that does not exist yet starts empty and is created by its first save.
        if (InitEmptyIniDocument(doc, path.c_str(), addMissing) == 0) {
            *error = path + ": could not prepare an empty document";
            return 0;
        }
        journal->Note(relative + " does not exist yet; it starts empty");
        return 1;
    }
    *error = r.message;
    return 0;
}

} // namespace host
