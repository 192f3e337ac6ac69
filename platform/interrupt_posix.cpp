// POSIX interrupts for the menuhost program: SIGINT counted by a handler of its own, installed
// without SA_RESTART so that a read of the terminal it breaks off comes back. Kept in a file of
// its own so that nothing of it is linked into a plug-in, which must never take over the game's
// signals.
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/backend.h"
#include "platform/platform.h"

namespace platform {

namespace {

bool g_installed = false;

void Handle(int) {
    if (CountInterrupt()) {
        // The way out: SIGINT's default action, once this handler returns and unblocks it.
        signal(SIGINT, SIG_DFL);
        raise(SIGINT);
    }
}

} // namespace

void InstallInterruptHandler() {
    if (g_installed) {
        return;
    }
    g_installed = true;
    struct sigaction action {};
    action.sa_handler = Handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a read it breaks off comes back with EINTR
    sigaction(SIGINT, &action, nullptr);
}

int InterruptedRead() {
    // The handler ran before the read came back.
    return TakeInterrupts() > 0 ? 1 : 0;
}

void EndInterrupted() {
    signal(SIGINT, SIG_DFL);
    raise(SIGINT);
    _exit(130); // SIGINT blocked or ignored by whoever started us: the status a shell would show
}

int TerminalColumns(int stream) {
    winsize size{};
    if (stream < 1 || stream > 2 || ioctl(stream, TIOCGWINSZ, &size) != 0) {
        return 0;
    }
    return size.ws_col;
}

} // namespace platform
