// Win32 backend: the C runtime's multibyte code page, the Win32 file search, current directory,
// file replacement and library loading. Text files are written in binary with CR LF made by
// hand, the same bytes the POSIX backend writes.
// rand_s is declared only when this is defined before <stdlib.h>.
#define _CRT_RAND_S
// <string> first: <mbctype.h> defines _M1, _S1 and others as macros, names the C++ headers use.
#include <string>

#include <windows.h>
// <windows.h> maps ReplaceFile to ReplaceFileA; ours is a different function.
#undef ReplaceFile

#include <io.h>
#include <mbctype.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/backend.h"
#include "platform/platform.h"

namespace platform {

namespace {

char g_libraryError[512] = "no error";

void SetLastLibraryError(const char* what) {
    const DWORD code = GetLastError();
    char message[384] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                   message, sizeof message, nullptr);
    // FormatMessage ends its text with CR LF; a message reads better without it.
    size_t length = std::strlen(message);
    while (length > 0 && (message[length - 1] == '\r' || message[length - 1] == '\n')) {
        message[--length] = 0;
    }
    std::snprintf(g_libraryError, sizeof g_libraryError, "%s (error %lu%s%s)", what,
                  static_cast<unsigned long>(code), length > 0 ? ": " : "", message);
}

void Fill(FindData* out, const WIN32_FIND_DATAA& data) {
    const size_t length = strnlen(data.cFileName, sizeof out->name - 1);
    std::memcpy(out->name, data.cFileName, length);
    out->name[length] = 0;
    out->attributes =
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? kAttributeDirectory : 0;
}

} // namespace

// ---- code page -------------------------------------------------------------------------------

namespace {
// The runtime reports its own number for the single-byte default (Wine says 20127), so the
// code page last made active is remembered and reported as it was asked for.
int g_activeCodePage = -1; // none set yet: whatever the process started with
} // namespace

int SetCodePage(int codePage) {
    if (_setmbcp(codePage) != 0) {
        return 0;
    }
    g_activeCodePage = codePage;
    return 1;
}

int ActiveCodePage() {
    return g_activeCodePage >= 0 ? g_activeCodePage : _getmbcp();
}

int IsLeadByte(unsigned char byte) {
    return _ismbblead(byte) != 0 ? 1 : 0;
}

// ---- text for people -------------------------------------------------------------------------

// The system's own tables: the decoder is the code page's number.
void* OpenCodePageDecoder(int codePage) {
    CPINFO info;
    if (codePage <= 0 || GetCPInfo(static_cast<UINT>(codePage), &info) == 0) {
        return nullptr;
    }
    return reinterpret_cast<void*>(static_cast<uintptr_t>(codePage));
}

uint32_t DecodeCharacter(void* decoder, const unsigned char* bytes, size_t length) {
    const auto codePage = static_cast<UINT>(reinterpret_cast<uintptr_t>(decoder));
    wchar_t wide[4];
    const int count =
        MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(bytes),
                            static_cast<int>(length < 2 ? length : 2), wide, 4);
    if (count == 1) {
        return static_cast<uint32_t>(wide[0]);
    }
    if (count == 2 && wide[0] >= 0xD800 && wide[0] <= 0xDBFF && wide[1] >= 0xDC00 &&
        wide[1] <= 0xDFFF) {
        return 0x10000 + ((static_cast<uint32_t>(wide[0]) - 0xD800) << 10) +
               (static_cast<uint32_t>(wide[1]) - 0xDC00);
    }
    return 0; // no character, or more than one character from those bytes
}

void CloseCodePageDecoder(void*) {}

// ---- randomness ------------------------------------------------------------------------------

int RandomBytes(void* buffer, size_t size) {
    auto* at = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        unsigned int value = 0;
        if (rand_s(&value) != 0) {
            return 0;
        }
        const size_t n = size < sizeof value ? size : sizeof value;
        std::memcpy(at, &value, n);
        at += n;
        size -= n;
    }
    return 1;
}

// ---- directory search ------------------------------------------------------------------------

void* FindFirst(const char* pattern, FindData* out) {
    if (pattern == nullptr || pattern[0] == 0 || out == nullptr) {
        return nullptr;
    }
    WIN32_FIND_DATAA data;
    HANDLE handle = FindFirstFileA(pattern, &data);
    if (handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    Fill(out, data);
    return handle;
}

int FindNext(void* search, FindData* out) {
    if (search == nullptr || out == nullptr) {
        return 0;
    }
    WIN32_FIND_DATAA data;
    if (FindNextFileA(static_cast<HANDLE>(search), &data) == 0) {
        return 0;
    }
    Fill(out, data);
    return 1;
}

void FindClose(void* search) {
    if (search != nullptr) {
        ::FindClose(static_cast<HANDLE>(search));
    }
}

int PathKind(const char* path) {
    if (path == nullptr || path[0] == 0) {
        return kPathMissing;
    }
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? kPathMissing
                                                                              : kPathOther;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return kPathFolder;
    }
    return (attributes & FILE_ATTRIBUTE_DEVICE) != 0 ? kPathOther : kPathFile;
}

int ListFolder(const char* path, FolderVisitor visit, void* context) {
    if (path == nullptr || path[0] == 0 || visit == nullptr) {
        return 0;
    }
    // A plain buffer, not a std::string: the plug-ins link this file, and a string would bring
    // the C++ runtime's exception support (and its thread imports) into the shipped libraries.
    char pattern[1024];
    const size_t length = strnlen(path, sizeof pattern);
    const bool separated = path[length - 1] == '\\' || path[length - 1] == '/';
    if (length + 3 > sizeof pattern) {
        return 0; // longer than any folder the system can list
    }
    std::memcpy(pattern, path, length);
    size_t end = length;
    if (!separated) {
        pattern[end++] = '\\';
    }
    pattern[end++] = '*';
    pattern[end] = '\0';
    WIN32_FIND_DATAA data;
    HANDLE handle = FindFirstFileA(pattern, &data);
    if (handle == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_FILE_NOT_FOUND ? 1 : 0; // an empty drive has not even "."
    }
    do {
        const char* name = data.cFileName;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) {
            continue;
        }
        visit(context, name);
    } while (FindNextFileA(handle, &data) != 0);
    const bool complete = GetLastError() == ERROR_NO_MORE_FILES;
    ::FindClose(handle);
    return complete ? 1 : 0;
}

// ---- current directory -----------------------------------------------------------------------

int SetCurrentDir(const char* path) {
    if (path == nullptr || path[0] == 0) {
        return 0;
    }
    return SetCurrentDirectoryA(path) != 0 ? 1 : 0;
}

int GetCurrentDir(char* buffer, size_t size) {
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    const DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(size), buffer);
    if (length == 0 || length >= size) {
        buffer[0] = 0;
        return 0;
    }
    return 1;
}

// ---- text files --------------------------------------------------------------------------------

std::FILE* OpenForWriting(const char* path) {
    if (path == nullptr || path[0] == 0) {
        return nullptr;
    }
    return std::fopen(path, "wb");
}

int SyncToDisk(std::FILE* stream) {
    return _commit(_fileno(stream)) == 0 ? 1 : 0;
}

void* ProgramSymbol(const char* name) {
    const FARPROC found = GetProcAddress(GetModuleHandleA(nullptr), name);
    void* symbol = nullptr;
    static_assert(sizeof found == sizeof symbol);
    std::memcpy(&symbol, &found, sizeof symbol);
    return symbol;
}

int ReplaceFile(const char* source, const char* target) {
    if (source == nullptr || target == nullptr || source[0] == 0 || target[0] == 0 ||
        FileOperationFails("rename", target) != 0) {
        return 0;
    }
    return MoveFileExA(source, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0 ? 1
                                                                                                : 0;
}

int RemoveFile(const char* path) {
    if (path == nullptr || path[0] == 0) {
        return 0;
    }
    return DeleteFileA(path) != 0 ? 1 : 0;
}

int FinalPath(const char* path, char* out, size_t size) {
    if (path == nullptr || path[0] == 0 || out == nullptr || size == 0) {
        return 0;
    }
    const DWORD attributes = GetFileAttributesA(path);
    const size_t length = std::strlen(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        if (length >= size) {
            return 0;
        }
        std::memcpy(out, path, length + 1);
        return 1;
    }
    // A symbolic link: the system names the file it ends at.
    HANDLE handle = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return 0;
    }
    char final[1024];
    const DWORD got = GetFinalPathNameByHandleA(handle, final, sizeof final, FILE_NAME_NORMALIZED);
    CloseHandle(handle);
    if (got == 0 || got >= sizeof final) {
        return 0;
    }
    const char* text = final;
    if (std::strncmp(text, "\\\\?\\UNC\\", 8) == 0) {
        text += 6; // "\\?\UNC\server" is "\\server"
        final[6] = '\\';
    } else if (std::strncmp(text, "\\\\?\\", 4) == 0) {
        text += 4;
    }
    const size_t finalLength = std::strlen(text);
    if (finalLength >= size) {
        return 0;
    }
    std::memcpy(out, text, finalLength + 1);
    return 1;
}

std::FILE* OpenRegularFile(const char* path, int* status, long long* size) {
    if (size != nullptr) {
        *size = -1;
    }
    int ignored = 0;
    int& result = status != nullptr ? *status : ignored;
    if (path == nullptr || path[0] == 0) {
        result = kOpenFailed;
        return nullptr;
    }
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        result = (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? kOpenNotFound
                                                                                  : kOpenFailed;
        return nullptr;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        result = kOpenNotRegular;
        return nullptr;
    }
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        result = kOpenFailed;
        return nullptr;
    }
    // A device or a pipe behind the name is not a file on disk.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        std::fclose(file);
        result = kOpenNotRegular;
        return nullptr;
    }
    LARGE_INTEGER length{};
    if (size != nullptr && GetFileSizeEx(handle, &length) != 0) {
        *size = static_cast<long long>(length.QuadPart);
    }
    result = kOpenDone;
    return file;
}

// MoveFileEx with write-through already makes the rename durable; there is no folder to sync.
void SetFolderSyncObserver(FolderSyncObserver, void*) {}

// ---- libraries
// -----------------------------------------------------------------------------------

void* LibraryOpen(const char* path) {
    if (path == nullptr || path[0] == 0) {
        std::snprintf(g_libraryError, sizeof g_libraryError, "empty library path");
        return nullptr;
    }
    HMODULE module = LoadLibraryA(path);
    if (module == nullptr) {
        SetLastLibraryError("LoadLibraryA failed");
    }
    return reinterpret_cast<void*>(module);
}

void* LibrarySymbol(void* library, const char* name) {
    if (library == nullptr || name == nullptr) {
        std::snprintf(g_libraryError, sizeof g_libraryError, "no library or no symbol name");
        return nullptr;
    }
    FARPROC proc = GetProcAddress(static_cast<HMODULE>(library), name);
    if (proc == nullptr) {
        SetLastLibraryError("GetProcAddress failed");
        return nullptr;
    }
    // A function address handed on as a plain pointer, as dlsym does.
    void* symbol = nullptr;
    static_assert(sizeof symbol == sizeof proc);
    std::memcpy(&symbol, &proc, sizeof symbol);
    return symbol;
}

void LibraryClose(void* library) {
    if (library != nullptr) {
        FreeLibrary(static_cast<HMODULE>(library));
    }
}

int IsTerminal(int stream) {
    return stream >= 0 && stream <= 2 && _isatty(stream) != 0 ? 1 : 0;
}

const char* LibraryError() {
    return g_libraryError;
}

} // namespace platform
