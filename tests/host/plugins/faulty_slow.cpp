// A plug-in that keeps the contract but whose key 10 does not return until the game folder holds
// a file named proceed.txt (asked through the shell every few milliseconds), so that a test can
// interrupt a step while it runs, and let it end when it chooses.
#include "framework/binding.h"
#include "framework/menu_screen.h"

namespace {

volatile int g_pause = 0;

// A few milliseconds of nothing, without a clock: the plug-in touches no OS.
void Pause() {
    for (int i = 0; i < 5000000; ++i) {
        g_pause = i;
    }
}

class SlowScreen final : public MenuScreen {
public:
    int32_t HandleInput(const InputEvent* event) override {
        if (event->kind == 1 && event->code == 10) {
            while (FileExists("proceed.txt", 0) == 0) {
                Pause();
            }
        }
        return MenuScreen::HandleInput(event);
    }
};
SlowScreen g_screen;
constexpr const char* kTag = "SLOW";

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
