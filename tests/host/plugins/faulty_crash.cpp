// A deliberately faulty plug-in that keeps the contract until key 7, 8 or 9: it then asks the
// shell whether a file exists (a call the journal records) and crashes, so that menuhost's crash
// report is seen to keep that call and name the fault. Key 7 writes to an unmapped address, key 8
// overflows the stack, key 9 aborts.
#include <cstdlib>

#include "framework/binding.h"
#include "framework/menu_screen.h"

namespace {

// Below the first page, which is never mapped. (Not null: a sanitizer would stop at a null store
// before it faults.)
int* volatile g_unmapped = reinterpret_cast<int*>(16);
volatile int g_depthLimit = 0; // never set: the recursion has no end the compiler can see

int Deeper(int depth) {
    volatile char frame[512];
    frame[depth % sizeof frame] = static_cast<char>(depth);
    if (g_depthLimit != 0 && depth > g_depthLimit) {
        return 0;
    }
    return Deeper(depth + 1) + frame[depth % sizeof frame];
}

class CrashingScreen final : public MenuScreen {
public:
    int32_t HandleInput(const InputEvent* event) override {
        if (event->kind == 1 && event->code >= 7 && event->code <= 9) {
            FileExists("crash\\last-call-before-the-fault.txt", 0);
            if (event->code == 7) {
                *g_unmapped = 1;
            } else if (event->code == 8) {
                return Deeper(0);
            } else {
                std::abort();
            }
        }
        return MenuScreen::HandleInput(event);
    }
};
CrashingScreen g_screen;
constexpr const char* kTag = "CRSH";

} // namespace

MENU_EXPORT int32_t InitMenuCode(AppShell* shell, MenuScreen** screen) {
    BindShell(kTag, shell);
    g_screen.Enter();
    *screen = &g_screen;
    return 0;
}

MENU_EXPORT int32_t ExitMenuCode() {
    g_screen.Leave();
    return UnbindShell(kTag);
}
