// MMG: the menu manager. It keeps the mission control the screens select, the entry actions of
// the main screen, the pilot and mission directories, and lends the pilot roster.
#pragma once

#include <cstdint>
#include <string>

#include "framework/contract.h"
#include "host/shell/journal.h"
#include "host/shell/lent_documents.h"
#include "host/shell/memory_service.h"

namespace host {

class HostMenuManager final : public MenuManagerService {
public:
    HostMenuManager(Journal* journal, HostMemory* memory)
        : roster(journal, memory, LentDocument::PilotRoster), journal_(journal) {}

    MENU_OVERRIDES(MENU_MENU_MANAGER_SERVICE)

    DocumentLender roster;
    std::string missionDirectory;
    std::string pilotDirectory;
    std::string missionControl;
    int32_t missionControlSelected = 0;
    int32_t entryActionDue = 1; // the entry actions run once a session, on the first main entry
    int32_t entryActions = 0;
    int32_t choiceFiveActions = 0;

private:
    void CopyOut(const char* call, const std::string& value, char* buffer, int32_t size);
    Journal* journal_;
};

} // namespace host
