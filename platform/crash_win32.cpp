// Win32 crash reports for the menuhost program: a filter for the exceptions nothing handled (and
// a handler for abort) that lets the program say what it knows before the process ends as it
// would have. Only the last-chance filter: an exception a plug-in handles itself is no crash and
// is never seen here. Kept in a file of its own so that nothing of it is linked into a plug-in,
// which must never take over the game's exception handling.
#include <windows.h>

#include <csignal>
#include <cstddef>

#include "platform/backend.h"
#include "platform/platform.h"

namespace platform {

namespace {

bool g_installed = false;
LPTOP_LEVEL_EXCEPTION_FILTER g_previous = nullptr;
// A stack overflow leaves the faulting thread too little stack to make the report, so that one is
// made on a thread of its own, started with the report and waiting for it. Other faults are
// reported on the faulting thread itself, where the locks it may hold (the heap's, an output
// stream's) are its own to take again. The thread ends when the report is taken away, so that a
// program that does so before it returns has no thread of ours still waiting at its exit (32-bit
// Wine now and then crashes ending such a thread when the process ends).
HANDLE g_wake = nullptr;
HANDLE g_reporter = nullptr;
DWORD g_reporterId = 0;
bool g_stopping = false; // set before g_wake when the thread is to end without a report
char g_overflow[64];
DWORD g_firstCode = 0;
constexpr DWORD kReporterWaitMs = 30000; // a report that hangs must not keep the process alive

HANDLE g_watched = nullptr; // the thread that installed the report: menuhost's only one

DWORD WINAPI Reporter(void*) {
    const HANDLE events[] = {g_wake, g_watched};
    if (WaitForMultipleObjects(g_watched != nullptr ? 2 : 1, events, FALSE, INFINITE) ==
        WAIT_OBJECT_0) {
        if (!g_stopping) {
            ReportCrash(g_overflow);
        }
        return 0;
    }
    // The watched thread ended and the process did not (ending the process ends this thread
    // first): the system ended it for a fault it could not hand to the filter. 64-bit Wine does
    // that with a stack overflow, and ends the thread with 0. Say so, and end the process with
    // the fault's code, never with 0 as if it had finished; waiting on would keep the process
    // alive forever.
    DWORD code = 0;
    GetExitCodeThread(g_watched, &code);
    char what[96];
    size_t length = 0;
    AppendName(what, sizeof what, &length, "its thread ended by the system, ");
    if ((code & 0xF0000000u) != 0xC0000000u) {
        code = EXCEPTION_STACK_OVERFLOW;
        AppendName(what, sizeof what, &length, "most likely a ");
    }
    char name[64];
    NameCrash(code, name, sizeof name);
    AppendName(what, sizeof what, &length, name);
    ReportCrash(what);
    TerminateProcess(GetCurrentProcess(), code);
    return 0;
}

LONG WINAPI Filter(EXCEPTION_POINTERS* exception) {
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    if (GetCurrentThreadId() == g_reporterId) {
        // A fault inside the report made for a stack overflow: the report's second call, then
        // the end with the overflow's code.
        char what[64];
        NameCrash(code, what, sizeof what);
        ReportCrash(what);
        TerminateProcess(GetCurrentProcess(), g_firstCode);
    }
    g_firstCode = code;
    if (code == EXCEPTION_STACK_OVERFLOW && g_reporter != nullptr) {
        NameCrash(code, g_overflow, sizeof g_overflow);
        SetEvent(g_wake);
        WaitForSingleObject(g_reporter, kReporterWaitMs);
        // What is left of the system's handling runs on the same exhausted stack, and may end
        // the process with no code at all (Wine ends it with 0): end it with the overflow's code,
        // as Windows does.
        TerminateProcess(GetCurrentProcess(), code);
    } else {
        char what[64];
        NameCrash(code, what, sizeof what);
        if (ReportCrash(what) > 1) {
            // A fault inside the report: end now with the code, never a filter run again.
            TerminateProcess(GetCurrentProcess(), code);
        }
    }
    // The filter that was there before decides as it would have (the C runtime's, which ends
    // the process with the exception code).
    return g_previous != nullptr ? g_previous(exception) : EXCEPTION_CONTINUE_SEARCH;
}

void Abort(int) {
    ReportCrash("SIGABRT (abort)");
    // abort() goes on to end the process as it does without a handler.
    std::signal(SIGABRT, SIG_DFL);
}

void CloseAndClear(HANDLE* handle) {
    if (*handle != nullptr) {
        CloseHandle(*handle);
        *handle = nullptr;
    }
}

// The overflow reporter of the calling thread, which it watches.
void StartReporter() {
    g_watched = OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, GetCurrentThreadId());
    g_wake = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    g_stopping = false;
    g_reporter = g_wake != nullptr
                     ? CreateThread(nullptr, 256 * 1024, Reporter, nullptr, 0, &g_reporterId)
                     : nullptr;
}

void StopReporter() {
    if (g_reporter != nullptr) {
        g_stopping = true;
        SetEvent(g_wake);
        WaitForSingleObject(g_reporter, kReporterWaitMs);
        CloseHandle(g_reporter);
        g_reporter = nullptr;
        g_reporterId = 0;
    }
    CloseAndClear(&g_wake);
    CloseAndClear(&g_watched);
}

} // namespace

void NameCrash(unsigned long code, char* what, size_t size) {
    if (size == 0) {
        return;
    }
    static const struct {
        unsigned long code;
        const char* name;
    } kNames[] = {{0xC0000005u, "access violation"},     {0xC00000FDu, "stack overflow"},
                  {0xC0000094u, "division by zero"},     {0xC0000095u, "integer overflow"},
                  {0xC000001Du, "illegal instruction"},  {0xC0000096u, "privileged instruction"},
                  {0xC0000006u, "in-page error"},        {0xC000008Cu, "array bounds exceeded"},
                  {0xC0000409u, "stack buffer overrun"}, {0x80000003u, "breakpoint"}};
    const char* name = "exception";
    for (const auto& n : kNames) {
        if (n.code == code) {
            name = n.name;
        }
    }
    char hex[] = " (0x00000000)";
    for (int i = 0; i < 8; ++i) {
        hex[11 - i] = "0123456789ABCDEF"[(code >> (4 * i)) & 0xFu];
    }
    size_t length = 0;
    what[0] = '\0';
    AppendName(what, size, &length, name);
    AppendName(what, size, &length, hex);
}

void OnCrash(CrashReport report, void* context) {
    SetCrashReport(report, context);
    if (report == nullptr) {
        StopReporter();
        return;
    }
    if (!g_installed) {
        g_installed = true;
        // Room for the system to hand a stack overflow to the filter at all (64-bit Wine has
        // none without it and ends the thread alone).
        ULONG reserve = 64 * 1024;
        SetThreadStackGuarantee(&reserve);
        g_previous = SetUnhandledExceptionFilter(Filter);
        std::signal(SIGABRT, Abort);
    }
    if (g_reporter == nullptr) {
        StartReporter();
    }
}

void CrashWrite(const char* text, size_t length) {
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    while (length > 0 && error != nullptr && error != INVALID_HANDLE_VALUE) {
        DWORD put = 0;
        const DWORD chunk = length > 65536 ? 65536 : static_cast<DWORD>(length);
        if (!WriteFile(error, text, chunk, &put, nullptr) || put == 0) {
            return;
        }
        text += put;
        length -= put;
    }
}

} // namespace platform
