// POSIX crash reports for the menuhost program: signal handlers that let the program say what it
// knows before the process dies of the signal as it would have. Kept in a file of its own so
// that nothing of it is linked into a plug-in, which must never take over the game's signals.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "platform/backend.h"
#include "platform/platform.h"

namespace platform {

namespace {

constexpr int kFaults[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t kFaultCount = sizeof kFaults / sizeof kFaults[0];

bool g_installed = false;
struct sigaction g_previous[kFaultCount];
// The handler's own stack: a stack overflow leaves none to run on. Big enough for the report,
// which writes out the program's buffered output, and for a sanitizer's handler run after it.
alignas(64) char g_stack[256 * 1024];

void Handle(int signal, siginfo_t* info, void*) {
    char what[64];
    NameCrash(static_cast<unsigned long>(signal), what, sizeof what);
    ReportCrash(what);
    // End as the process would have without us: the action that was there before runs (the
    // default, or a sanitizer's handler that makes its own report). An ignored fault would run
    // on at a faulting instruction forever, so that one dies too.
    struct sigaction previous {};
    for (size_t i = 0; i < kFaultCount; ++i) {
        if (kFaults[i] == signal) {
            previous = g_previous[i];
        }
    }
    if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN) {
        previous.sa_handler = SIG_DFL;
    }
    sigaction(signal, &previous, nullptr);
    // A faulting instruction faults again when the handler returns, and the previous action sees
    // the fault itself (its address and registers); a signal that was sent is sent again.
    const bool fromInstruction = info != nullptr && info->si_code > 0 && signal != SIGABRT;
    if (!fromInstruction) {
        raise(signal);
    }
}

} // namespace

void NameCrash(unsigned long code, char* what, size_t size) {
    if (size == 0) {
        return;
    }
    static const struct {
        int signal;
        const char* name;
    } kNames[] = {{SIGSEGV, "SIGSEGV"}, {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},
                  {SIGFPE, "SIGFPE"},   {SIGILL, "SIGILL"},   {SIGKILL, "SIGKILL"},
                  {SIGTERM, "SIGTERM"}, {SIGPIPE, "SIGPIPE"}, {SIGTRAP, "SIGTRAP"}};
    size_t length = 0;
    what[0] = '\0';
    for (const auto& n : kNames) {
        if (static_cast<unsigned long>(n.signal) == code) {
            AppendName(what, size, &length, n.name);
            return;
        }
    }
    char digits[24];
    size_t at = sizeof digits;
    digits[--at] = '\0';
    do {
        digits[--at] = static_cast<char>('0' + code % 10);
        code /= 10;
    } while (code != 0 && at > 0);
    AppendName(what, size, &length, "signal ");
    AppendName(what, size, &length, digits + at);
}

void OnCrash(CrashReport report, void* context) {
    SetCrashReport(report, context);
    if (g_installed || report == nullptr) {
        return;
    }
    g_installed = true;
    stack_t stack{};
    stack.ss_sp = g_stack;
    stack.ss_size = sizeof g_stack;
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_sigaction = Handle;
    sigemptyset(&action.sa_mask);
    // SA_NODEFER: a fault inside the report comes back here (and is counted) instead of
    // waiting, blocked, forever.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    for (size_t i = 0; i < kFaultCount; ++i) {
        sigaction(kFaults[i], &action, &g_previous[i]);
    }
}

void CrashWrite(const char* text, size_t length) {
    while (length > 0) {
        const ssize_t put = write(2, text, length);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return;
        }
        text += put;
        length -= static_cast<size_t>(put);
    }
}

} // namespace platform
