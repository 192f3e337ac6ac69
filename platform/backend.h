// What each backend supplies to the code the two backends share (not part of the public layer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/platform.h"

namespace platform {

// Opens `path` for writing in binary mode, replacing any file; none when it cannot be opened.
std::FILE* OpenForWriting(const char* path);
// Pushes what the stream has written down to the device. 1 on success.
int SyncToDisk(std::FILE* stream);
// A function the program that loaded us exports by that name, or none.
void* ProgramSymbol(const char* name);

// 1 when the program asks for this file operation ("open", "write", "close", "rename") of `path`
// to fail. A test seam: a shell may export MenuHostFileFault to fail chosen operations as a full
// or failing device would; the game exports no such function, and then nothing fails.
int FileOperationFails(const char* operation, const char* path);

// ---- text for people (multibyte.cpp's ToUtf8 over the backend's tables) ----------------------
// A decoder of one double-byte code page (932, 936, 949, 950); none when the system has none.
void* OpenCodePageDecoder(int codePage);
// The Unicode value of one character of 1 or 2 bytes, or 0 when those bytes are no character.
uint32_t DecodeCharacter(void* decoder, const unsigned char* bytes, size_t length);
void CloseCodePageDecoder(void* decoder);

// ---- crash reports (crash.cpp, shared by crash_posix.cpp and crash_win32.cpp) ----------------
// Sets the report OnCrash calls (none: faults go unreported).
void SetCrashReport(CrashReport report, void* context);
// One fault: counts it and calls the report for the first two (the second is a fault inside the
// first report, called with again = 1). Returns the count, 1 for the first fault.
int ReportCrash(const char* what);
// Appends `text` to `what` (holding `*length` bytes of `size`, size > 0), cut to fit and
// terminated.
void AppendName(char* what, size_t size, size_t* length, const char* text);

// ---- interrupts (interrupt.cpp, shared by the two backends' handlers) ------------------------
// One interrupt counted; true when it is the `limit`-th waiting untaken, after the last word has
// been written: the handler then ends the process.
bool CountInterrupt();
// Installs the backend's handler (once).
void InstallInterruptHandler();

} // namespace platform
