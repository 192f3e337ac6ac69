// A deliberately faulty plug-in that keeps the contract until a particular pair of events comes in
// one visit: key 20 (flags 0), then later key 25 (flags 0). Then it allocates a block under its
// tag and never frees it, so the breach shows when the screen is left. Deep inside an input sweep
// the replay of that breach is long; its shortest replay is the load and those two events.
// Each visit also holds 40 blocks from InitMenuCode to ExitMenuCode, more than the allocation
// sweep fails in turn below strictness 6, so that sweep passes with a note of its bound.
#include "framework/binding.h"
#include "framework/menu_screen.h"

namespace {

bool IsKey(const InputEvent* event, int32_t code) {
    return event->kind == 1 && event->code == code && event->flags == 0;
}

class PairScreen final : public MenuScreen {
public:
    void Disarm() { armed_ = false; }
    int32_t HandleInput(const InputEvent* event) override {
        if (IsKey(event, 20)) {
            armed_ = true;
        } else if (IsKey(event, 25) && armed_) {
            MemAlloc(24); // the fault: never freed
        }
        return MenuScreen::HandleInput(event);
    }

private:
    bool armed_ = false;
};
PairScreen g_screen;
constexpr const char* kTag = "PAIR";
constexpr int kBlocks = 40;
void* g_blocks[kBlocks];

} // namespace

MENU_EXPORT int32_t InitMenuCode(AppShell* shell, MenuScreen** screen) {
    BindShell(kTag, shell);
    for (void*& block : g_blocks) {
        block = MemAlloc(16); // none when the allocation fails
    }
    g_screen.Disarm(); // each visit starts unarmed, whether or not the library stayed loaded
    g_screen.Enter();
    *screen = &g_screen;
    return 0;
}

MENU_EXPORT int32_t ExitMenuCode() {
    g_screen.Leave();
    for (void*& block : g_blocks) {
        if (block != nullptr) {
            MemFree(block);
            block = nullptr;
        }
    }
    return UnbindShell(kTag);
}
