// A deliberately faulty plug-in that breaks the one contract rule a test names (SelectFault,
// called before the shell runs it), so that every rule of the contract ledger is seen to fire in
// menuhost. With no fault selected it keeps every promise.
#include <cstring>

#include "core/text.h"
#include "framework/binding.h"
#include "framework/menu_screen.h"

namespace {

class PlainScreen final : public MenuScreen {};
PlainScreen g_screen;
// The rule id copied in by SelectFault; every helper below tests it with Is, so at most one branch
// of each helper fires.
char g_fault[40];
constexpr const char* kTag = "RULE";

MenuManagerService* g_kept = nullptr; // held across the screen's life by some faults
MenuManagerService* g_late = nullptr; // a copy used after unbinding

// An exact, case-sensitive match on the whole id.
bool Is(const char* id) {
    return std::strcmp(g_fault, id) == 0;
}

AppShell* Shell() {
    return Binding().shell;
}

// Each branch acquires the menu manager and mishandles it or its holder in one way; none runs
// unless its id is selected.
void ServiceFaults() {
    MenuManagerService* a = nullptr;
    if (Is("service-released")) {
        Shell()->AcquireService("MMG", &g_kept); // never released
    } else if (Is("service-release-matches")) {
        Shell()->AcquireService("MMG", &a);
        // b holds the same pointer but is another holder, so the shell is handed an address other
        // than the one it filled.
        MenuManagerService* b = a;
        Shell()->ReleaseService("MMG", &b); // not the holder it was acquired into
        Shell()->ReleaseService("MMG", &a);
    } else if (Is("service-holder-free")) {
        Shell()->AcquireService("MMG", &a);
        // Acquiring OPT into a overwrites the MMG pointer before it is given back; only OPT is
        // then released.
        Shell()->AcquireService("OPT", &a); // the MMG acquisition is lost
        Shell()->ReleaseService("OPT", &a);
    } else if (Is("service-holder-intact")) {
        Shell()->AcquireService("MMG", &a);
        // The holder is cleared first, so the shell receives null where its pointer was.
        a = nullptr;
        Shell()->ReleaseService("MMG", &a);
    } else if (Is("call-while-bound")) {
        Shell()->AcquireService("MMG", &g_kept);
        g_late = g_kept; // used once the plug-in has unbound
    }
}

void DocumentFaults() {
    // Any other id returns before MMG and OPT are acquired, so those runs make none of these
    // calls.
    if (!Is("document-given-back") && !Is("document-lent-through") &&
        !Is("document-holder-intact") && !Is("document-holder-free") && !Is("roster-single-lock")) {
        return;
    }
    MenuManagerService* manager = nullptr;
    OptionsService* options = nullptr;
    Shell()->AcquireService("MMG", &manager);
    Shell()->AcquireService("OPT", &options);
    ConfigDocument* a = nullptr;
    ConfigDocument* b = nullptr;
    if (Is("document-given-back")) {
        manager->LockPilotRoster(&a); // never unlocked
    } else if (Is("document-lent-through")) {
        options->GetOptions(&a);
        // b was never filled by GetOptions, yet it is released before a.
        options->ReleaseOptions(&b);
        options->ReleaseOptions(&a);
    } else if (Is("document-holder-intact")) {
        options->GetOptions(&a);
        a = nullptr;
        options->ReleaseOptions(&a);
    } else if (Is("document-holder-free")) {
        options->GetOptions(&a);
        // A second GetOptions into a while it still holds the first document.
        options->GetOptions(&a);
        options->ReleaseOptions(&a);
    } else {
        // roster-single-lock: two locks held at once, then undone in reverse order.
        manager->LockPilotRoster(&a);
        manager->LockPilotRoster(&b);
        manager->UnlockPilotRoster(&b);
        manager->UnlockPilotRoster(&a);
    }
    // Both services are given back on every path through this helper, so only the document rule in
    // question is broken.
    Shell()->ReleaseService("OPT", &options);
    Shell()->ReleaseService("MMG", &manager);
}

void DisplayAndFileFaults() {
    // Taken from the binding rather than acquired, so nothing here is released.
    FileService* files = Binding().FMG;
    if (Is("directory-popped")) {
        PushDirectory();
    } else if (Is("directory-pushed-first")) {
        PopDirectory();
    } else if (Is("file-closed")) {
        // The handle returned is dropped, so nothing closes it.
        files->FileOpen("options.ini");
    } else if (Is("file-handle-open")) {
        // Closes a handle number that no FileOpen here returned.
        files->FileClose(9999);
    }
    if (!Is("label-destroyed") && !Is("label-alive") && !Is("call-arguments")) {
        return;
    }
    DisplayService* display = nullptr;
    Shell()->AcquireService("DSP", &display);
    // Zero-initialized, with only the text set.
    LabelDescription description{};
    description.text = "left behind";
    if (Is("call-arguments")) {
        display->GetScreenSize(nullptr, nullptr);
    } else if (Is("label-destroyed")) {
        display->CreateTextLabel(&description);
    } else {
        Label* label = display->CreateTextLabel(&description);
        Label* copy = label;
        display->DestroyTextLabel(&label);
        // copy still points at the label after DestroyTextLabel was given its holder.
        copy->SetVisible(0);
    }
    Shell()->ReleaseService("DSP", &display);
}

void TextAndListFaults() {
    if (Is("table-unloaded") || Is("table-loaded-first")) {
        TextService* text = nullptr;
        Shell()->AcquireService("TXT", &text);
        if (Is("table-unloaded")) {
            text->LoadStringTable("MenuText.str");
        } else {
            text->UnloadStringTable("MenuText.str");
        }
        Shell()->ReleaseService("TXT", &text);
    } else if (Is("index-in-range")) {
        TerrainService* terrains = nullptr;
        Shell()->AcquireService("TER", &terrains);
        // Asks for the name at index Count(), the first past the last if indices count from zero.
        terrains->GetName(terrains->Count());
        Shell()->ReleaseService("TER", &terrains);
    }
}

void MemoryFaults() {
    MemoryService* mem = Binding().MEM;
    if (Is("memory-free-at-release-tag")) {
        MemAlloc(16); // never freed
    } else if (Is("memory-free-at-exit")) {
        // Allocated under "OTHER" rather than kTag, and never freed here.
        mem->Allocate(16, 0, 0, "OTHER"); // under a tag nobody releases
    } else if (Is("memory-free-known")) {
        void* block = MemAlloc(8);
        MemFree(block);
        // The same block freed twice.
        MemFree(block);
    } else if (Is("memory-reserved-zero")) {
        // The one call here that passes 1 as Allocate's second argument; the block is freed at
        // once.
        mem->Free(mem->Allocate(8, 1, 0, kTag));
    }
}

} // namespace

// Must be called before InitMenuCode, where each helper reads g_fault; the copy is bounded by the
// 40-byte buffer.
MENU_EXPORT void SelectFault(const char* ruleId) {
    CopyText(g_fault, ruleId, sizeof g_fault);
}

MENU_EXPORT int32_t InitMenuCode(AppShell* shell, MenuScreen** screen) {
    // Bound first, since every helper reaches the shell through Binding().
    BindShell(kTag, shell);
    ServiceFaults();
    DocumentFaults();
    DisplayAndFileFaults();
    TextAndListFaults();
    MemoryFaults();
    // The screen is entered even when screen-handed-over then hands the shell null instead of it.
    g_screen.Enter();
    *screen = Is("screen-handed-over") ? nullptr : &g_screen;
    return 0;
}

MENU_EXPORT int32_t ExitMenuCode() {
    g_screen.Leave();
    // Releases g_kept while still bound; g_late keeps a copy of the pointer.
    if (Is("call-while-bound")) {
        Shell()->ReleaseService("MMG", &g_kept);
    }
    // The unbinding result is kept so the late call on g_late can come after UnbindShell and still
    // be returned.
    const int32_t result = UnbindShell(kTag);
    if (g_late != nullptr) {
        g_late->HasMissionControl();
        g_late = nullptr;
    }
    return result;
}
