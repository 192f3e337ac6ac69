// OPT: the options document, lent to a plug-in and written back over its file when committed
// (only when it was read completely).
#pragma once

#include "framework/contract.h"
#include "host/shell/journal.h"
#include "host/shell/lent_documents.h"
#include "host/shell/memory_service.h"

namespace host {

class HostOptions final : public OptionsService {
public:
    HostOptions(Journal* journal, HostMemory* memory)
        : options(journal, memory, LentDocument::Options), journal_(journal) {}

    MENU_OVERRIDES(MENU_OPTIONS_SERVICE)

    DocumentLender options;
    bool complete = true; // the document was read completely (only then is it written back)
    int commits = 0;

private:
    Journal* journal_;
};

} // namespace host
