// CRLF text files, shared by both backends: line feeds become CR LF by hand (the file is opened in
// binary mode), so the bytes on disk are the same on every platform, and every failure is kept
// until the close reports it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/backend.h"
#include "platform/platform.h"

namespace platform {

namespace {

using FaultHook = int (*)(const char* operation, const char* path);
// Looked up on the first file operation. A plain flag, not a guarded local static: the guard
// would pull a threads runtime into the DLLs, and every save runs on the caller's one thread.
FaultHook g_faultHook = nullptr;
bool g_faultHookLooked = false;

} // namespace

int FileOperationFails(const char* operation, const char* path) {
    if (!g_faultHookLooked) {
        g_faultHookLooked = true;
        void* symbol = ProgramSymbol("MenuHostFileFault");
        static_assert(sizeof g_faultHook == sizeof symbol);
        std::memcpy(&g_faultHook, &symbol, sizeof g_faultHook);
    }
    return g_faultHook != nullptr && g_faultHook(operation, path) != 0 ? 1 : 0;
}

// A document is written in many small pieces (a name, "=", a value, a line end); they are
// gathered here, line ends turned into CR LF on the way, and reach the stream in large writes.
constexpr size_t kTextFileBuffer = 16384;

struct TextFile {
    std::FILE* stream;
    int failed;
    const char* path; // the caller's, valid until the close: only for the fault hook
    int writeAsked;
    size_t used; // bytes waiting in `buffer`
    char buffer[kTextFileBuffer];
};

namespace {

// Hands what is gathered to the stream; a failure is kept for the close.
void Drain(TextFile* file) {
    if (file->used > 0 && file->failed == 0 &&
        std::fwrite(file->buffer, 1, file->used, file->stream) != file->used) {
        file->failed = 1;
    }
    file->used = 0;
}

void Put(TextFile* file, const char* bytes, size_t length) {
    while (length > 0 && file->failed == 0) {
        if (file->used == kTextFileBuffer) {
            Drain(file);
            continue;
        }
        const size_t room = kTextFileBuffer - file->used;
        const size_t n = length < room ? length : room;
        std::memcpy(file->buffer + file->used, bytes, n);
        file->used += n;
        bytes += n;
        length -= n;
    }
}

} // namespace

TextFile* TextFileCreate(const char* path) {
    if (FileOperationFails("open", path) != 0) {
        return nullptr;
    }
    auto* file = static_cast<TextFile*>(std::malloc(sizeof(TextFile)));
    if (file == nullptr) {
        return nullptr;
    }
    file->stream = OpenForWriting(path);
    file->failed = 0;
    file->path = path;
    file->writeAsked = 0;
    file->used = 0;
    if (file->stream == nullptr) {
        std::free(file);
        return nullptr;
    }
    return file;
}

int TextFileWrite(TextFile* file, const char* text, size_t length) {
    if (file == nullptr || (text == nullptr && length > 0)) {
        return 0;
    }
    // Asked once a file: a failure at any later write of it takes the same path to the close.
    if (file->writeAsked == 0 && FileOperationFails("write", file->path) != 0) {
        file->failed = 1;
    }
    file->writeAsked = 1;
    // A document is written a name, a "=" and a value at a time: a short piece that fits is
    // copied byte by byte, line ends turned as it goes, without a call a piece.
    if (length <= 32 && file->failed == 0 && kTextFileBuffer - file->used >= 2 * length) {
        char* out = file->buffer + file->used;
        for (size_t i = 0; i < length; ++i) {
            if (text[i] == '\n') {
                *out++ = '\r';
            }
            *out++ = text[i];
        }
        file->used = static_cast<size_t>(out - file->buffer);
        return 1;
    }
    size_t at = 0;
    while (at < length && file->failed == 0) {
        const void* end = std::memchr(text + at, '\n', length - at);
        const size_t run = end != nullptr
                               ? static_cast<size_t>(static_cast<const char*>(end) - (text + at))
                               : length - at;
        Put(file, text + at, run);
        at += run;
        if (end != nullptr) {
            Put(file, "\r\n", 2);
            ++at;
        }
    }
    return file->failed == 0 ? 1 : 0;
}

int TextFileClose(TextFile* file) {
    if (file == nullptr) {
        return 0;
    }
    Drain(file);
    int ok = file->failed == 0 ? 1 : 0;
    if (std::fflush(file->stream) != 0 || std::ferror(file->stream) != 0) {
        ok = 0;
    }
    // The data must be on the device before a rename can make it the only copy.
    if (ok != 0 && SyncToDisk(file->stream) == 0) {
        ok = 0;
    }
    if (std::fclose(file->stream) != 0 || FileOperationFails("close", file->path) != 0) {
        ok = 0;
    }
    std::free(file);
    return ok;
}

} // namespace platform
