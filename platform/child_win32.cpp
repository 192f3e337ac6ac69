// Win32 child processes for menuhost's validator: the program runs itself again with the check's
// arguments, its output read through a pipe. Kept in a file of its own so that nothing of it is
// linked into a plug-in, which starts no process.
#include <string>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace platform {

namespace {

// One argument quoted the way the C runtime splits a command line back into argv.
void AppendQuoted(std::string* line, const char* argument) {
    *line += line->empty() ? "\"" : " \"";
    // A backslash is literal unless a quote follows it, so a run of them is only counted as it is
    // copied. At a quote, slashes + 1 more are added to double the run and escape the quote. For
    // example a\"b becomes a\\\"b, which splits back to a\"b.
    size_t slashes = 0;
    for (const char* c = argument; *c != '\0'; ++c) {
        if (*c == '\\') {
            slashes++;
        } else if (*c == '"') {
            line->append(slashes + 1, '\\');
            slashes = 0;
        } else {
            slashes = 0;
        }
        *line += *c;
    }
    line->append(slashes, '\\');
    *line += '"';
}

} // namespace

// This backend ignores the body and its context. The child is this program started again with the
// given arguments, and it runs the body there.
ChildOutcome RunChild(ChildBody, void*, const char* const* arguments, size_t argumentCount,
                      double silenceSeconds, ChildLine onLine, void* lineContext) {
    ChildOutcome outcome;
    char self[MAX_PATH * 4];
    // A return equal to the buffer size means the path was cut off, so that case is rejected too.
    const DWORD selfLength = GetModuleFileNameA(nullptr, self, sizeof self);
    if (selfLength == 0 || selfLength >= sizeof self) {
        std::snprintf(outcome.what, sizeof outcome.what, "cannot find this program's path");
        return outcome;
    }
    std::string line;
    AppendQuoted(&line, self);
    for (size_t i = 0; i < argumentCount; ++i) {
        AppendQuoted(&line, arguments[i]);
    }
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        std::snprintf(outcome.what, sizeof outcome.what, "no pipe (error %lu)", GetLastError());
        return outcome;
    }
    // Only the write end may pass to the child. The parent keeps the only read end.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    // Standard input and error stay shared with the parent. Only standard output is captured, and
    // ChildWrite writes there for any channel but 2.
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    start.hStdOutput = writeEnd;
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    std::fflush(nullptr);
    if (!CreateProcessA(self, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                        &child)) {
        std::snprintf(outcome.what, sizeof outcome.what, "cannot start (error %lu)",
                      GetLastError());
        CloseHandle(readEnd);
        CloseHandle(writeEnd);
        return outcome;
    }
    // The parent must drop its write end. Otherwise the pipe never breaks when the child ends, and
    // PeekNamedPipe never fails to stop the loop.
    CloseHandle(writeEnd);
    CloseHandle(child.hThread);
    // A silence of zero or less means no limit. The clock restarts only on a complete line, so a
    // child that writes half a line each second is still killed 5000 ms after its last newline
    // when silence is 5.
    const double limitMs = silenceSeconds > 0 ? silenceSeconds * 1000 : 1e300;
    ULONGLONG lastLine = GetTickCount64();
    std::string pending;
    bool timedOut = false;
    for (;;) {
        DWORD available = 0;
        // Peeking rather than blocking in ReadFile lets the silence clock be checked every 5 ms.
        // The read asks for no more than is available, so it does not block.
        if (!PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr)) {
            break; // the child closed its end: it has ended
        }
        if (available == 0) {
            if (static_cast<double>(GetTickCount64() - lastLine) > limitMs) {
                timedOut = true;
                TerminateProcess(child.hProcess, 1);
                break;
            }
            Sleep(5);
            continue;
        }
        char chunk[4096];
        DWORD got = 0;
        if (!ReadFile(readEnd, chunk, available < sizeof chunk ? available : sizeof chunk, &got,
                      nullptr) ||
            got == 0) {
            break;
        }
        pending.append(chunk, got);
        size_t end = 0;
        while ((end = pending.find('\n')) != std::string::npos) {
            // Text-mode output ends lines with CR LF, so the CR is dropped from each line.
            const size_t length = end > 0 && pending[end - 1] == '\r' ? end - 1 : end;
            onLine(lineContext, pending.data(), length);
            pending.erase(0, end + 1);
            lastLine = GetTickCount64();
        }
    }
    CloseHandle(readEnd);
    // Unterminated text left over is passed on as a last line, unless the child was killed.
    if (!pending.empty() && !timedOut) {
        onLine(lineContext, pending.data(), pending.size());
    }
    // Waiting after TerminateProcess makes the exit code final before it is read.
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hProcess);
    if (timedOut) {
        outcome.kind = ChildOutcome::kTimedOut;
    } else if ((code & 0xF0000000u) == 0xC0000000u) {
        // An unhandled exception ends a process with its NTSTATUS code.
        outcome.kind = ChildOutcome::kCrashed;
        outcome.code = static_cast<int>(code);
        NameCrash(code, outcome.what, sizeof outcome.what);
    } else {
        outcome.kind = ChildOutcome::kExited;
        outcome.code = static_cast<int>(code);
    }
    return outcome;
}

int ChildWrite(int channel, const char* text, size_t length) {
    // Each write is flushed at once so the parent's silence clock sees lines as they are written.
    std::FILE* stream = channel == 2 ? stderr : stdout;
    const int ok = std::fwrite(text, 1, length, stream) == length ? 1 : 0;
    return std::fflush(stream) == 0 ? ok : 0;
}

int ProgramPath(char* buffer, size_t size) {
    if (size == 0) {
        return 0;
    }
    // The capacity passed is capped at 0xFFFF. A length reaching it means the path was cut off,
    // and the buffer is then emptied.
    const DWORD capacity = size > 0xFFFF ? 0xFFFF : static_cast<DWORD>(size);
    const DWORD length = GetModuleFileNameA(nullptr, buffer, capacity);
    if (length == 0 || length >= capacity) {
        buffer[0] = '\0';
        return 0;
    }
    return 1;
}

} // namespace platform
