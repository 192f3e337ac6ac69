// A deliberately faulty plug-in that keeps the contract but crashes on one input (kind 1, code
// 7, flags 0x01) and never returns from Command(13), so that the validator is seen to report a
// crash and a hang and go on.
#include "framework/binding.h"
#include "framework/menu_screen.h"

namespace {

int* volatile g_nowhere = nullptr;
volatile int g_spin = 1;

class FragileScreen final : public MenuScreen {
public:
    int32_t HandleInput(const InputEvent* event) override {
        if (event->kind == 1 && event->flags == 1 && event->code == 7) {
            *g_nowhere = 1; // the fault: a write through a null pointer
        }
        return MenuScreen::HandleInput(event);
    }
    int32_t Command(int32_t code) override {
        while (code == 13 && g_spin != 0) {
        }
        return MenuScreen::Command(code);
    }
};
FragileScreen g_screen;
constexpr const char* kTag = "FRAG";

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
