// The two functions every menu plug-in exports, and the one screen object it hands the shell.
//
// The life of a plug-in, as the shell sees it:
//   1. The shell loads the library: its static objects are constructed (they allocate nothing
//      and call nothing; no service is bound yet).
//   2. InitMenuCode(shell, &screen): the plug-in binds to the shell (BindShell: the system
//      services, and the shell's memory under our module tag from now on), takes what it needs,
//      enters its screen and stores the screen's address for the shell.
//   3. The shell drives the screen: Update, Activate, Command, HandleInput (framework/
//      menu_screen.h), on its own thread, one call at a time.
//   4. ExitMenuCode(): the plug-in leaves its screen, gives back every service and document it
//      still holds, and unbinds last (UnbindShell: the system services go back, and the shell
//      checks that nothing allocated under our tag is still alive).
//   5. The shell may call InitMenuCode again (the next visit of the screen), or unload us.
#include "framework/binding.h"
#include "hangar_screen.h"

namespace {
// Every block the plug-in allocates is booked under this tag (at most 7 characters).
constexpr const char* kModuleTag = "HANGAR";
HangarScreen g_screen;
} // namespace

// MENU_EXPORT: C linkage, undecorated, visible outside the library. Nothing else is.
MENU_EXPORT int32_t InitMenuCode(AppShell* shell, MenuScreen** screen) {
    if (shell == nullptr) {
        // Nothing to bind to: hand out no screen rather than one that would crash when driven.
        if (screen != nullptr) {
            *screen = nullptr;
        }
        return 0;
    }
    BindShell(kModuleTag, shell); // always first
    const int32_t result = g_screen.Enter();
    if (screen != nullptr) {
        *screen = &g_screen;
    }
    return result;
}

MENU_EXPORT int32_t ExitMenuCode() {
    if (Binding().shell == nullptr) {
        return 0; // never initialised
    }
    g_screen.Leave();
    return UnbindShell(kModuleTag); // always last
}
