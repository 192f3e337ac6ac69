// A deliberately faulty plug-in that exports InitMenuCode but not ExitMenuCode, so that the game
// could load it and never end it. The validator must name the missing export once and skip the
// checks that cannot run without it.
#include "framework/binding.h"
#include "framework/menu_screen.h"

namespace {
class PlainScreen final : public MenuScreen {};
PlainScreen g_screen;
constexpr const char* kTag = "HALF";
} // namespace

MENU_EXPORT int32_t InitMenuCode(AppShell* shell, MenuScreen** screen) {
    BindShell(kTag, shell);
    g_screen.Enter();
    *screen = &g_screen;
    return 0;
}
