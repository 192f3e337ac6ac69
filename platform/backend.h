// What each backend supplies to the code the two backends share (not part of the public layer).
#pragma once

#include <cstdio>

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

} // namespace platform
