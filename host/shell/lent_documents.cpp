#include "host/shell/lent_documents.h"

namespace host {

size_t AdoptDocument(HostMemory* memory, ConfigDocument* document) {
    if (memory == nullptr || document == nullptr) {
        return 0;
    }
    size_t moved = 0;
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
            adopt(reinterpret_cast<const void*>(v->value));
        }
    }
    adopt(document->strings.start);
    return moved;
}

void DocumentLender::Lend(const char* call, ConfigDocument** holder) {
    if (journal_->Ledger().Lent(kind_, call, holder, document_) == 0) {
        return;
    }
    *holder = document_;
    journal_->Call(Format("%s -> %s", call,
                          document_ != nullptr ? document_->fileName : "none (no document)"));
}

int DocumentLender::TakeBack(const char* call, ConfigDocument** holder) {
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
    if (journal_->Ledger().Outstanding(kind_) > 0) {
        AdoptDocument(memory_, document_);
    }
}

} // namespace host
