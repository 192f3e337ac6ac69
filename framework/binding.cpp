/*
 * Binds the library to the shell and undoes it. BindShell stores the shell and tag, acquires six
 * services, routes core allocations to MEM when one is obtained, snapshots the APP answers and
 * makes MEM copies of the two banner texts. UnbindShell, given the same tag, frees those copies,
 * returns the services with DBG last and clears the hooks. Everything else reads the shared
 * g_binding between those two calls.
 */
#include "framework/binding.h"

#include <cstdio>
#include <cstring>

#include "core/text.h"
#include "core/trace.h"
#include "menu_version.h"

namespace {

// Static, so zero at load: a null shell means unbound, which ExitMenuCode checks.
BindingState g_binding; // zero at load

// Composition buffers of the banner texts; only the MEM copies are handed out.
char g_versionBuffer[16];
char g_noticeBuffer[96];

constexpr const char* kNotice = "Menu plug-in for the front end. Not for resale.";

void AppendNumber(char* buffer, size_t size, int number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d", number);
    AppendText(buffer, digits, size);
}

void ComposeVersion() {
    // Each part is padded to two digits: version 1.2.3 becomes "v01.02.03", nine bytes plus the
    // terminator.
    ClearText(g_versionBuffer);
    AppendText(g_versionBuffer, "v", sizeof g_versionBuffer);
    AppendNumber(g_versionBuffer, sizeof g_versionBuffer, MENU_VERSION_MAJOR);
    AppendText(g_versionBuffer, ".", sizeof g_versionBuffer);
    AppendNumber(g_versionBuffer, sizeof g_versionBuffer, MENU_VERSION_MINOR);
    AppendText(g_versionBuffer, ".", sizeof g_versionBuffer);
    AppendNumber(g_versionBuffer, sizeof g_versionBuffer, MENU_VERSION_PATCH);
}

// The shell's MEM under the module tag, read at each call from the binding state.
void* BoundAllocate(void* context, size_t size) {
    BindingState* b = static_cast<BindingState*>(context);
    // MEM is read at each call, so with none held the allocation answers null.
    if (b->MEM == nullptr) {
        return nullptr;
    }
    return b->MEM->Allocate(static_cast<uint32_t>(size), 0, 0, b->ModuleTag);
}

void BoundFree(void* context, void* block) {
    BindingState* b = static_cast<BindingState*>(context);
    if (b->MEM != nullptr) {
        b->MEM->Free(block);
    }
}

// The core allocates through the shell exactly while a MEM service is held.
void InstallShellMemory() {
    const MemoryHooks hooks{BoundAllocate, BoundFree, &g_binding};
    // When no MEM was obtained, null is passed, so the core does not allocate through the shell.
    SetMemoryHooks(g_binding.MEM != nullptr ? &hooks : nullptr);
}

} // namespace

BindingState& Binding() {
    return g_binding;
}

void BindShell(const char* tag, AppShell* shell) {
    BindingState& b = g_binding;
    b.shell = shell;
    // A tag over 7 bytes is cut here, and UnbindShell's exact comparison would then refuse the
    // full tag.
    CopyText(b.ModuleTag, tag, sizeof b.ModuleTag);
    if (IsEmptyText(tag)) {
        ClearText(b.ModuleTag);
    }
    shell->AcquireService("DBG", &b.DBG);
    shell->AcquireService("MEM", &b.MEM);
    shell->AcquireService("APP", &b.APP);
    shell->AcquireService("DLL", &b.DLL);
    shell->AcquireService("FMG", &b.FMG);
    shell->AcquireService("RND", &b.RND);
    InstallShellMemory();

    if (b.APP != nullptr) {
        b.appValueA = b.APP->GetAppValueA();
        b.appValueB = b.APP->GetAppValueB();
        const int32_t* record = b.APP->GetAppRecord();
        if (record != nullptr) {
            // Sixteen bytes, the four values; without a record the array keeps its earlier
            // contents.
            std::memcpy(b.appRecord, record, sizeof b.appRecord);
        }
    }

    CopyText(g_noticeBuffer, kNotice, sizeof g_noticeBuffer);
    b.noticeText = MemDupString(g_noticeBuffer);
    ComposeVersion();
    b.versionText = MemDupString(g_versionBuffer);
}

int UnbindShell(const char* tag) {
    BindingState& b = g_binding;
    // A mismatch traces and returns 0 with everything still held.
    if (!TextEquals(tag, b.ModuleTag, 1)) {
        Trace("Unable to exit application shell %s from DLL %s!", tag != nullptr ? tag : "",
              b.ModuleTag);
        return 0;
    }
    // Freed while MEM is still held.
    MemFreeString(&b.versionText);
    MemFreeString(&b.noticeText);
    b.appValueA = 0;
    b.appValueB = 0;

    AppShell* shell = b.shell;
    shell->ReleaseService("RND", &b.RND);
    shell->ReleaseService("FMG", &b.FMG);
    shell->ReleaseService("DLL", &b.DLL);
    shell->ReleaseService("APP", &b.APP);
    // The tag is released while MEM is still held.
    if (b.MEM != nullptr) {
        b.MEM->ReleaseTag(b.ModuleTag);
    }
    shell->ReleaseService("MEM", &b.MEM);
    SetMemoryHooks(nullptr);
    // DBG's answer is the result ExitMenuCode returns.
    return shell->ReleaseService("DBG", &b.DBG);
}

const char* VersionText() {
    return g_binding.versionText;
}
const char* NoticeText() {
    return g_binding.noticeText;
}

// ---- directory and file wrappers ---------------------------------------------------------

void PushDirectory() {
    g_binding.FMG->PushDirectory();
}
void PopDirectory() {
    g_binding.FMG->PopDirectory();
}
int FileExists(const char* path, int flag) {
    return g_binding.FMG->FileExists(path, flag);
}
