// The system, display, menu-manager, text and options services of menuhost, the journaling
// wrappers of the game-data services, and the registry (AppShell) that hands them out.
//
// Each service journals the calls a plug-in makes and records them into the journal's contract
// ledger, which keeps the books (acquisitions, loans, labels, tables) and reports every breach.
// ReleaseService sets the caller's pointer to none. A lent document (pilot roster, options) given
// back has every block reachable from it (sections, values, list nodes) moved to the host's memory
// tag, because those blocks belong to the shell from then on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/contract.h"
#include "host/data/game_data.h"
#include "host/shell/file_service.h"
#include "host/shell/host_menu.h"
#include "host/shell/journal.h"
#include "host/shell/memory_service.h"
#include "host/shell/version.h"

namespace host {

// Moves every block reachable from the document (section and value records, list nodes) to the
// host's tag. Returns how many blocks changed hands.
size_t AdoptDocument(HostMemory* memory, ConfigDocument* document);

class HostDebug final : public DebugService {};
class HostLibraries final : public LibraryService {};
class HostRandom final : public RandomService {};

class HostApp final : public AppService {
public:
    // The release menuhost answers for is the project's own (host/version.h).
    int32_t GetAppValueB() override { return (kVersionMajor << 8) | kVersionMinor; }
    int32_t GetAppValueA() override { return 1; }
    const int32_t* GetAppRecord() override { return record_; }

private:
    int32_t record_[4] = {kVersionMajor, kVersionMinor, kVersionPatch, 0};
};

class HostLabel final : public Label {
public:
    HostLabel(Journal* journal, const LabelDescription& description, std::string text);
    MENU_OVERRIDES(MENU_LABEL)

    LabelDescription description; // as given; text points into `text`
    std::string text;
    int32_t visible = 1;

private:
    Journal* journal_;
};

class HostDisplay final : public DisplayService {
public:
    explicit HostDisplay(Journal* journal) : journal_(journal) {}

    MENU_OVERRIDES(MENU_DISPLAY_SERVICE)

    // Drops every label, alive or destroyed, when the screen has ended (the ledger has reported
    // those left alive).
    void Forget();

    int32_t width = 640;
    int32_t height = 480;
    std::vector<std::unique_ptr<HostLabel>> labels; // alive, in creation order

private:
    Journal* journal_;
    std::vector<std::unique_ptr<HostLabel>> destroyed_;
};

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

class HostText final : public TextService {
public:
    HostText(Journal* journal, std::filesystem::path directory)
        : journal_(journal), directory_(std::move(directory)) {}

    // FormatPilotName: "First Last"; either name alone when the other is empty; "" for two empty
    // names. Each name is read up to 259 bytes; the result is cut to the buffer (never inside a
    // double-byte character) and always terminated.
    MENU_OVERRIDES(MENU_TEXT_SERVICE)

    struct Table {
        bool ok = false;
        std::string error;
        std::vector<std::pair<std::string, std::string>> entries; // key, text in file order
        std::map<std::string, size_t> byKey;                      // folded key -> entry
    };
    // Reads (once) and returns the table named `file` under the text directory.
    const Table& Get(const std::string& file);

private:
    Journal* journal_;
    std::filesystem::path directory_;
    std::map<std::string, Table> tables_; // folded file name -> table
};

// Parses the text of a string table ("KEY=Text" lines, ";" comments, blank lines ignored).
bool ParseStringTable(const std::string& path, const std::string& data, HostText::Table* out);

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

// Journaling wrappers over the game-data services (the catalogues journal nothing themselves);
// they also hold the plug-in to list indexes within the count.
class JournaledObjects final : public ObjectService {
public:
    JournaledObjects(Journal* journal, ObjectCatalog* inner);
    MENU_OVERRIDES(MENU_OBJECT_SERVICE)

private:
    class List final : public ObjectList {
    public:
        List(Journal* journal, AircraftList* inner) : journal_(journal), inner_(inner) {}
        MENU_OVERRIDES(MENU_OBJECT_LIST)

    private:
        Journal* journal_;
        AircraftList* inner_;
    };
    Journal* journal_;
    ObjectCatalog* inner_;
    List list_;
};

class JournaledTerrains final : public TerrainService {
public:
    JournaledTerrains(Journal* journal, TerrainCatalog* inner) : journal_(journal), inner_(inner) {}
    MENU_OVERRIDES(MENU_TERRAIN_SERVICE)

private:
    Journal* journal_;
    TerrainCatalog* inner_;
};

class JournaledMissions final : public MissionService {
public:
    JournaledMissions(Journal* journal, MissionStore* inner) : journal_(journal), inner_(inner) {}
    MENU_OVERRIDES(MENU_MISSION_SERVICE)

    int created = 0; // missions created in this session
    int loaded = 0;  // saved missions loaded in this session
    // Details blocks of ReadMissionHeader go to this MEM under the tag of the module that
    // allocated last (the loaded plug-in); none hands out no block.
    HostMemory* memory = nullptr;

private:
    Journal* journal_;
    MissionStore* inner_;
};

// The registry handed to the plug-ins.
class HostShell final : public AppShell {
public:
    explicit HostShell(Journal* journal) : journal_(journal) {}

    MENU_OVERRIDES(MENU_APP_SHELL)

    // Host side: the service behind an identifier (its interface pointer), or none.
    void Register(const char* id, void* service) { services_[id] = service; }
    void* Lookup(const std::string& id) const;

private:
    Journal* journal_;
    std::map<std::string, void*> services_;
};

// The shell as the host's own framework copy sees it: the same services, nothing journaled or
// counted (the host binds its framework with tag "HOST" so its documents live in the same MEM).
class InternalShell final : public AppShell {
public:
    explicit InternalShell(const HostShell* registry) : registry_(registry) {}
    MENU_OVERRIDES(MENU_APP_SHELL)

private:
    const HostShell* registry_;
};

} // namespace host
