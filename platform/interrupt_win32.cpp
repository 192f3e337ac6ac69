// Win32 interrupts for the menuhost program: Ctrl-C and Ctrl-Break at the console counted by a
// console control handler, which Windows runs on a thread of its own. Kept in a file of its own so
// that nothing of it is linked into a plug-in, which must never take over the game's console.
#include <windows.h>

#include "platform/backend.h"
#include "platform/platform.h"

namespace platform {

namespace {

bool g_installed = false;
constexpr DWORD kControlCExit = 0xC000013A; // STATUS_CONTROL_C_EXIT
constexpr int kReadWaitMs = 250;

BOOL WINAPI Handle(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
        return FALSE; // closing the console, logging off: as before
    }
    // FALSE hands the event on to the default handler, which ends the process with
    // STATUS_CONTROL_C_EXIT: the way out, the last word written.
    return CountInterrupt() ? FALSE : TRUE;
}

} // namespace

void InstallInterruptHandler() {
    if (g_installed) {
        return;
    }
    g_installed = true;
    SetConsoleCtrlHandler(Handle, TRUE);
}

int InterruptedRead() {
    for (int waited = 0; waited < kReadWaitMs; waited += 10) {
        if (TakeInterrupts() > 0) {
            return 1;
        }
        Sleep(10);
    }
    return TakeInterrupts() > 0 ? 1 : 0;
}

void EndInterrupted() {
    ExitProcess(kControlCExit);
}

int TerminalColumns(int stream) {
    if (stream < 1 || stream > 2 || IsTerminal(stream) == 0) {
        return 0;
    }
    CONSOLE_SCREEN_BUFFER_INFO info{};
    const HANDLE handle = GetStdHandle(stream == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (handle == INVALID_HANDLE_VALUE || GetConsoleScreenBufferInfo(handle, &info) == 0) {
        return 0;
    }
    return info.srWindow.Right - info.srWindow.Left + 1;
}

} // namespace platform
