// The platform layer: the only code that talks to the operating system. Everything above it is
// written once; this header is implemented by a Win32 backend (platform_win32.cpp) and a POSIX
// backend (platform_posix.cpp), and both pass the same table of tests.
//
// Texts are NUL-terminated byte strings in the active multibyte code page. Sizes are whole
// buffer sizes, terminator included. Nothing here allocates from the plug-in's MEM service.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace platform {

// ---- multibyte code page -------------------------------------------------------------------
// Code page 0 means the single-byte default. On POSIX our own model knows the single-byte
// default and the double-byte code pages 932, 936, 949 and 950. On Windows the C runtime's
// multibyte code page is set (_setmbcp). Returns 1 when the code page was made active.
int SetCodePage(int codePage);
int ActiveCodePage();

// 1 when `byte` starts a double-byte character in the active code page.
int IsLeadByte(unsigned char byte);
// The same, answered in place for ASCII (no code page has a lead byte below 0x80): for walks
// over every byte of a text.
inline int StartsDoubleByte(unsigned char byte) {
    return byte >= 0x80 && IsLeadByte(byte) != 0 ? 1 : 0;
}

// Bounded multibyte copy: copies characters of `text` while they fit in size - 1 bytes, never
// splitting a double-byte character, then fills the rest of all `size` bytes with zeros.
// Nothing is written when size is 0. A lead byte followed by the terminator counts as one
// (incomplete) character and is dropped.
void MbCopy(char* buffer, const char* text, size_t size);

// Byte length of the longest prefix of `text` of at most `limit` bytes that ends on a
// character boundary.
size_t MbFitLength(const char* text, size_t limit);

// The code page's comparison: character by character, a double-byte character compared as one
// 16-bit value (lead byte high), values unsigned, the shorter text less. Returns <0, 0, >0.
int MbCompare(const char* a, const char* b);
// The same ignoring the case of ASCII letters (single-byte characters below 0x80).
int MbCompareNoCase(const char* a, const char* b);

// ---- text for people ----------------------------------------------------------------------
// Converts at most `length` bytes of `text` (ending early at a NUL) from the active code page to
// UTF-8 into `out`: whole characters while they fit in size - 1 bytes, then a terminator
// (nothing is written when size is 0). A byte or byte pair that is no character of the code page
// (an unassigned pair, a lead byte without its trail byte) becomes U+FFFD; a lead byte whose
// pair is not a character is replaced alone and the byte after it is read on its own. Every code
// page but the double-byte ones (932, 936, 949, 950) reads as Windows-1252, on every OS alike.
// Returns how many bytes of `text` were converted: less than its length when `out` is full.
size_t ToUtf8(const char* text, size_t length, char* out, size_t size);

// ---- randomness ----------------------------------------------------------------------------
// Fills `buffer` from the system's source of secure random bytes. 1 when it is all filled.
int RandomBytes(void* buffer, size_t size);

// ---- wildcard directory search ---------------------------------------------------------------
constexpr uint32_t kAttributeDirectory = 0x10;

struct FindData {
    char name[260];      // bare name, no directory part
    uint32_t attributes; // kAttributeDirectory for directories
};

// `pattern` is a Windows-style pattern ("*.MSN", "dir\\*.plt"); `*` and `?` match ignoring
// case as Windows does, `\` and `/` both separate directories. Returns a search handle and the
// first entry, or none when the search cannot start or nothing matches.
void* FindFirst(const char* pattern, FindData* out);
int FindNext(void* search, FindData* out); // 1 with the next entry, 0 at the end
void FindClose(void* search);

// Every entry of the folder `path`, "." and ".." left out, handed to `visit` by its bare name.
// `path` is spelled as the OS takes it (no pattern, no separator turned round), so the shell
// can list any folder it has found. 1 when the folder was read to its end.
using FolderVisitor = void (*)(void* context, const char* name);
int ListFolder(const char* path, FolderVisitor visit, void* context);

// What `path` (spelled as the OS takes it) names, links followed: one status call.
constexpr int kPathMissing = 0;
constexpr int kPathFile = 1;   // a regular file
constexpr int kPathFolder = 2; // a directory
constexpr int kPathOther = 3;  // a device, FIFO, socket...; or a status that could not be read
int PathKind(const char* path);

// ---- current directory -----------------------------------------------------------------------
int SetCurrentDir(const char* path); // `\` accepted as a separator; 1 on success
int GetCurrentDir(char* buffer, size_t size);

// ---- text files with CRLF line ends ------------------------------------------------------
// Lines are written with "\n"; every "\n" reaches the disk as carriage return and line feed on
// both platforms, so the bytes are identical. Every call reports failure (0) instead of hiding
// it: a failed write, a failed flush or a failed close.
struct TextFile;
TextFile* TextFileCreate(const char* path); // replaces any file; none when it cannot be opened
int TextFileWrite(TextFile* file, const char* text, size_t length);
int TextFileClose(TextFile* file); // 1 when everything written reached the file
// Replaces `target` by `source` in one step (rename over an existing file). 1 on success. On
// POSIX the folder is synced after the rename, so a power cut cannot take the new name back.
int ReplaceFile(const char* source, const char* target);
int RemoveFile(const char* path);
// The file that writing `path` changes: `path` itself, or the final target when it is a symbolic
// link (a chain of links followed to its end; a relative link is taken from the link's folder;
// the target need not exist yet). 0 when it does not fit `size` or the links loop.
int FinalPath(const char* path, char* out, size_t size);
// Tests watch the folder syncs through this; none restores the silent default.
using FolderSyncObserver = void (*)(const char* folder, void* context);
void SetFolderSyncObserver(FolderSyncObserver observer, void* context);

// ---- reading files -----------------------------------------------------------------------------
// Opens `path` (either separator) for reading in binary mode only when it is a regular file. A
// FIFO, a device or a folder is refused without ever blocking on it. `status`, when given, says
// what happened; `size`, when given, receives the file's length in bytes as it was opened (-1 when
// it cannot be told), so that a reader can size its buffer without seeking.
constexpr int kOpenDone = 0;
constexpr int kOpenNotFound = 1;
constexpr int kOpenNotRegular = 2;
constexpr int kOpenFailed = 3;
std::FILE* OpenRegularFile(const char* path, int* status, long long* size = nullptr);

// ---- terminals ---------------------------------------------------------------------------------
// 1 when the standard stream (0 input, 1 output, 2 error) is a terminal, not a file or a pipe.
int IsTerminal(int stream);
// The columns of the terminal that standard stream `stream` (1 output, 2 error) is; 0 when it
// is none or does not say.
int TerminalColumns(int stream);

// ---- interrupts (Ctrl-C) -----------------------------------------------------------------------
// From the first call on, an interrupt from the terminal (Ctrl-C: SIGINT on POSIX; Ctrl-C and
// Ctrl-Break at the Windows console) no longer ends the process at once: it is counted, and the
// program takes the count where it can act on it. A read of the terminal it breaks off comes back
// early (InterruptedRead tells that from the end of input). The way out of work that never
// returns: when `limit` interrupts wait untaken (0: never), `lastWord` is written to standard
// error and the process ends as an interrupted one does. For programs only: a plug-in never
// installs handlers in the game's process.
void CatchInterrupts(int limit, const char* lastWord);
// The interrupts that came since the last call, 0 when none.
int TakeInterrupts();
// After a read of the terminal came back with nothing: 1 when an interrupt broke it off (it is
// taken), 0 at the end of input. (The Windows console tells an interrupt on a thread of its own,
// a moment after the read returns: this waits for that moment.)
int InterruptedRead();
// Ends the process as an interrupt ends it: on POSIX of SIGINT with its default action (so that a
// shell running it in a loop stops too), on Windows with the exit code of a console program ended
// by Ctrl-C (0xC000013A). Nothing is flushed: the caller flushes its streams first.
[[noreturn]] void EndInterrupted();

// ---- plug-in libraries -----------------------------------------------------------------------
void* LibraryOpen(const char* path);
void* LibrarySymbol(void* library, const char* name);
void LibraryClose(void* library);
// Text of the last library error, for messages; never none.
const char* LibraryError();

// ---- child processes -------------------------------------------------------------------------
// A piece of work run apart, so that a crash or a hang in it is reported instead of taking the
// caller down. On POSIX the process forks and the child runs `body`, which writes its report
// through ChildWrite(channel, ...); on Windows this program runs again with `arguments` (its
// own path is put first) and writes its report to its standard output (channel 1). Every line
// the child writes reaches `onLine` as it comes (without its line end). A child that writes no
// line for `silenceSeconds` is killed and reported as timed out.
struct ChildOutcome {
    enum Kind { kExited, kCrashed, kTimedOut, kNotStarted } kind = kNotStarted;
    int code = 0;       // exit status (kExited), signal or exception code (kCrashed)
    char what[64] = ""; // "SIGSEGV", "access violation (0xC0000005)", or why it did not start
};
using ChildBody = int (*)(void* context, int channel);
using ChildLine = void (*)(void* context, const char* line, size_t length);
ChildOutcome RunChild(ChildBody body, void* bodyContext, const char* const* arguments,
                      size_t argumentCount, double silenceSeconds, ChildLine onLine,
                      void* lineContext);
// Writes all of `text` to a child's channel; 1 when it all went.
int ChildWrite(int channel, const char* text, size_t length);
// The full path of this program's file, as the system knows it (however it was started: through
// PATH, a link or a relative path), terminated. 1 when it fits `size`; 0 when it cannot be told.
int ProgramPath(char* buffer, size_t size);

// ---- crash reports -----------------------------------------------------------------------------
// What ended a process, for a person: on POSIX the signal ("SIGSEGV", "signal 42"), on Windows
// the exception code ("access violation (0xC0000005)", "exception (0xE0434352)"). Cut to `size`
// and always terminated (nothing is written when size is 0). Safe inside a signal handler: it
// allocates nothing and takes no lock.
void NameCrash(unsigned long code, char* what, size_t size);

// A program's last word when it faults. `what` is the fault's name (NameCrash, or "SIGABRT
// (abort)" on Windows); `again` is 0 for the fault, 1 when a second fault came while the first
// report ran (a report that can then only write what it prepared beforehand). No third call.
using CrashReport = void (*)(const char* what, int again, void* context);

// Makes `report` the one called when this process faults: on POSIX SIGSEGV, SIGBUS, SIGILL,
// SIGFPE and SIGABRT (on a stack of its own, so a stack overflow is reported too); on Windows an
// exception nothing handled and abort() (a stack overflow reported from a thread of its own,
// which runs only while a report is set). The handlers are installed at the first call and stay;
// a later call replaces the report, and a report of none leaves faults unreported (and ends that
// thread: a program that takes its report away before it returns leaves no thread of ours). After
// the report the process ends as it would have without it: the action that was there before (the
// default, or a sanitizer's own report) runs, so the exit is still the signal or exception code.
// Exceptions a plug-in handles itself are never seen here. For programs only: a plug-in never
// installs handlers in the game's process.
void OnCrash(CrashReport report, void* context);

// Writes `text` to standard error around the C library (no buffer, no lock): for a report made
// while the process is faulting.
void CrashWrite(const char* text, size_t length);

} // namespace platform
