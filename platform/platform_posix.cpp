// POSIX backend. The code page is our own model of the Windows ANSI code pages the plug-ins meet:
// the single-byte default and the four double-byte East Asian code pages, told apart by their
// lead-byte ranges. Paths arrive Windows-style; every path is turned to forward slashes here.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/backend.h"
#include "platform/platform.h"

namespace platform {

namespace {

// The code page is the process's, as on Windows, where every library of the process shares the
// C runtime's one: each library carries its own copy of this layer, so the active code page is
// also kept in the environment, and a library loaded later starts with it.
constexpr const char* kCodePageVariable = "MENU_CODE_PAGE";

bool KnownCodePage(int codePage) {
    return codePage == 0 || codePage == 932 || codePage == 936 || codePage == 949 ||
           codePage == 950;
}

int CodePageOfTheProcess() {
    const char* text = std::getenv(kCodePageVariable);
    if (text == nullptr || text[0] == 0) {
        return 0;
    }
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return (*end == 0 && value >= 0 && value <= 65535 && KnownCodePage(static_cast<int>(value)))
               ? static_cast<int>(value)
               : 0;
}

int g_codePage = CodePageOfTheProcess();

constexpr size_t kPathSize = 4096;

// Copies `path` into `out` with `\` turned into `/`. 0 when the path is empty or too long. Only
// backslash characters are turned: in a double-byte code page a trail byte may have the value of
// a backslash and belongs to its character.
int ToPosixPath(const char* path, char* out, size_t size) {
    if (path == nullptr || path[0] == 0) {
        return 0;
    }
    size_t i = 0;
    bool trail = false;
    for (; path[i] != 0; ++i) {
        if (i + 1 >= size) {
            return 0;
        }
        const bool separator = !trail && path[i] == '\\';
        out[i] = separator ? '/' : path[i];
        trail = !trail && IsLeadByte(static_cast<unsigned char>(path[i])) != 0;
    }
    out[i] = 0;
    return 1;
}

char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

// `*` and `?` against a bare name, ignoring ASCII case as the Windows file system does.
bool MatchWildcard(const char* pattern, const char* name) {
    const char* starPattern = nullptr;
    const char* starName = nullptr;
    while (*name != 0) {
        if (*pattern == '*') {
            starPattern = ++pattern;
            starName = name;
        } else if (*pattern == '?' || (*pattern != 0 && FoldAscii(*pattern) == FoldAscii(*name))) {
            ++pattern;
            ++name;
        } else if (starPattern != nullptr) {
            pattern = starPattern;
            name = ++starName;
        } else {
            return false;
        }
    }
    while (*pattern == '*') {
        ++pattern;
    }
    return *pattern == 0;
}

bool MatchName(const char* pattern, const char* name) {
    // Windows lets "*.*" stand for every name, with or without a dot.
    if (std::strcmp(pattern, "*.*") == 0) {
        return true;
    }
    return MatchWildcard(pattern, name);
}

struct Search {
    DIR* dir;
    char directory[kPathSize]; // with a trailing '/', or empty for the current directory
    char pattern[260];
};

// Fills `out` with the next directory entry that matches. 0 at the end.
int NextMatch(Search* search, FindData* out) {
    for (;;) {
        const dirent* entry = readdir(search->dir);
        if (entry == nullptr) {
            return 0;
        }
        const size_t length = std::strlen(entry->d_name);
        if (length >= sizeof out->name || !MatchName(search->pattern, entry->d_name)) {
            continue; // Windows cannot name it in 260 bytes either
        }
        uint32_t attributes = 0;
#if defined(_DIRENT_HAVE_D_TYPE)
        // The entry's own type spares a status call a file; links and file systems that give no
        // type are asked, so a link to a directory still counts as one.
        const bool known = entry->d_type == DT_DIR || entry->d_type == DT_REG;
        attributes = entry->d_type == DT_DIR ? kAttributeDirectory : 0;
#else
        const bool known = false;
#endif
        if (!known) {
            char full[kPathSize];
            const int written =
                std::snprintf(full, sizeof full, "%s%s", search->directory, entry->d_name);
            struct stat info {};
            if (written > 0 && static_cast<size_t>(written) < sizeof full &&
                stat(full, &info) == 0 && S_ISDIR(info.st_mode)) {
                attributes = kAttributeDirectory;
            }
        }
        std::memcpy(out->name, entry->d_name, length + 1);
        out->attributes = attributes;
        return 1;
    }
}

char g_libraryError[512] = "no error";

void SetLibraryError(const char* text) {
    std::snprintf(g_libraryError, sizeof g_libraryError, "%s",
                  text != nullptr ? text : "unknown library error");
}

} // namespace

// ---- code page -------------------------------------------------------------------------------

int SetCodePage(int codePage) {
    if (!KnownCodePage(codePage)) {
        return 0;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%d", codePage);
    if (setenv(kCodePageVariable, text, 1) != 0) {
        return 0;
    }
    g_codePage = codePage;
    return 1;
}

int ActiveCodePage() {
    return g_codePage;
}

int IsLeadByte(unsigned char byte) {
    switch (g_codePage) {
    case 932:
        return ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC)) ? 1 : 0;
    case 936:
    case 949:
    case 950:
        return (byte >= 0x81 && byte <= 0xFE) ? 1 : 0;
    default:
        return 0;
    }
}

// ---- text for people -------------------------------------------------------------------------

// The C library's converters (glibc's gconv modules) carry the code pages' tables.
void* OpenCodePageDecoder(int codePage) {
    const char* name = codePage == 932   ? "CP932"
                       : codePage == 936 ? "CP936"
                       : codePage == 949 ? "CP949"
                       : codePage == 950 ? "CP950"
                                         : nullptr;
    if (name == nullptr) {
        return nullptr;
    }
    iconv_t converter = iconv_open("UTF-32LE", name);
    return converter == reinterpret_cast<iconv_t>(-1) ? nullptr : static_cast<void*>(converter);
}

uint32_t DecodeCharacter(void* decoder, const unsigned char* bytes, size_t length) {
    auto converter = static_cast<iconv_t>(decoder);
    char input[2] = {0, 0};
    std::memcpy(input, bytes, length < 2 ? length : 2);
    unsigned char output[8];
    char* in = input;
    size_t inLeft = length < 2 ? length : 2;
    char* outAt = reinterpret_cast<char*>(output);
    size_t outLeft = sizeof output;
    const size_t done = iconv(converter, &in, &inLeft, &outAt, &outLeft);
    iconv(converter, nullptr, nullptr, nullptr, nullptr); // back to the initial state
    // One whole character out of all the bytes given, or none.
    if (done == static_cast<size_t>(-1) || inLeft != 0 || sizeof output - outLeft != 4) {
        return 0;
    }
    return static_cast<uint32_t>(output[0]) | static_cast<uint32_t>(output[1]) << 8 |
           static_cast<uint32_t>(output[2]) << 16 | static_cast<uint32_t>(output[3]) << 24;
}

void CloseCodePageDecoder(void* decoder) {
    iconv_close(static_cast<iconv_t>(decoder));
}

// ---- randomness ------------------------------------------------------------------------------

int RandomBytes(void* buffer, size_t size) {
    auto* at = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        const ssize_t got = getrandom(at, size, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return 0;
        }
        at += got;
        size -= static_cast<size_t>(got);
    }
    return 1;
}

// ---- directory search ------------------------------------------------------------------------

void* FindFirst(const char* pattern, FindData* out) {
    char path[kPathSize];
    if (out == nullptr || ToPosixPath(pattern, path, sizeof path) == 0) {
        return nullptr;
    }
    const char* slash = std::strrchr(path, '/');
    const char* namePattern = slash != nullptr ? slash + 1 : path;
    if (namePattern[0] == 0 || std::strlen(namePattern) >= sizeof Search::pattern) {
        return nullptr;
    }
    auto* search = static_cast<Search*>(std::malloc(sizeof(Search)));
    if (search == nullptr) {
        return nullptr;
    }
    std::memcpy(search->pattern, namePattern, std::strlen(namePattern) + 1);
    const size_t dirLength = slash != nullptr ? static_cast<size_t>(slash - path) + 1 : 0;
    std::memcpy(search->directory, path, dirLength);
    search->directory[dirLength] = 0;
    search->dir = opendir(dirLength > 0 ? search->directory : ".");
    if (search->dir == nullptr || NextMatch(search, out) == 0) {
        FindClose(search);
        return nullptr;
    }
    return search;
}

int FindNext(void* search, FindData* out) {
    if (search == nullptr || out == nullptr) {
        return 0;
    }
    return NextMatch(static_cast<Search*>(search), out);
}

void FindClose(void* search) {
    auto* s = static_cast<Search*>(search);
    if (s == nullptr) {
        return;
    }
    if (s->dir != nullptr) {
        closedir(s->dir);
    }
    std::free(s);
}

int PathKind(const char* path) {
    struct stat info {};
    if (path == nullptr || stat(path, &info) != 0) {
        return errno == ENOENT || errno == ENOTDIR || path == nullptr ? kPathMissing : kPathOther;
    }
    return S_ISREG(info.st_mode) ? kPathFile : S_ISDIR(info.st_mode) ? kPathFolder : kPathOther;
}

int ListFolder(const char* path, FolderVisitor visit, void* context) {
    if (path == nullptr || path[0] == 0 || visit == nullptr) {
        return 0;
    }
    DIR* dir = opendir(path);
    if (dir == nullptr) {
        return 0;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir);
        if (entry == nullptr) {
            break;
        }
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) {
            continue;
        }
        visit(context, name);
    }
    const bool complete = errno == 0;
    closedir(dir);
    return complete ? 1 : 0;
}

// ---- current directory -----------------------------------------------------------------------

int SetCurrentDir(const char* path) {
    char converted[kPathSize];
    if (ToPosixPath(path, converted, sizeof converted) == 0) {
        return 0;
    }
    return chdir(converted) == 0 ? 1 : 0;
}

int GetCurrentDir(char* buffer, size_t size) {
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    if (getcwd(buffer, size) == nullptr) {
        buffer[0] = 0;
        return 0;
    }
    return 1;
}

// ---- text files --------------------------------------------------------------------------------

std::FILE* OpenForWriting(const char* path) {
    char converted[kPathSize];
    if (ToPosixPath(path, converted, sizeof converted) == 0) {
        return nullptr;
    }
    return std::fopen(converted, "wb");
}

int SyncToDisk(std::FILE* stream) {
    // EINVAL: the file cannot be synchronised (a pipe, a special file); nothing more to do.
    return fsync(fileno(stream)) == 0 || errno == EINVAL ? 1 : 0;
}

void* ProgramSymbol(const char* name) {
    return dlsym(RTLD_DEFAULT, name);
}

namespace {

FolderSyncObserver g_folderSyncObserver = nullptr;
void* g_folderSyncContext = nullptr;

// The new directory entry is durable only once the folder itself reaches the disk. A file
// system that cannot sync folders (EINVAL) has nothing more to do; the rename stands either way.
void SyncFolderOf(const char* file) {
    char folder[kPathSize];
    const char* slash = std::strrchr(file, '/');
    const size_t length = slash == nullptr ? 0 : static_cast<size_t>(slash - file);
    if (slash == file) {
        std::memcpy(folder, "/", 2);
    } else if (length == 0) {
        std::memcpy(folder, ".", 2);
    } else {
        std::memcpy(folder, file, length);
        folder[length] = 0;
    }
    const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    if (fsync(fd) == 0 && g_folderSyncObserver != nullptr) {
        g_folderSyncObserver(folder, g_folderSyncContext);
    }
    close(fd);
}

} // namespace

void SetFolderSyncObserver(FolderSyncObserver observer, void* context) {
    g_folderSyncObserver = observer;
    g_folderSyncContext = context;
}

int ReplaceFile(const char* source, const char* target) {
    char from[kPathSize];
    char to[kPathSize];
    if (FileOperationFails("rename", target) != 0) {
        return 0;
    }
    if (ToPosixPath(source, from, sizeof from) == 0 || ToPosixPath(target, to, sizeof to) == 0) {
        return 0;
    }
    if (std::rename(from, to) != 0) {
        return 0;
    }
    SyncFolderOf(to);
    return 1;
}

std::FILE* OpenRegularFile(const char* path, int* status, long long* size) {
    if (size != nullptr) {
        *size = -1;
    }
    int ignored = 0;
    int& result = status != nullptr ? *status : ignored;
    char converted[kPathSize];
    if (ToPosixPath(path, converted, sizeof converted) == 0) {
        result = kOpenFailed;
        return nullptr;
    }
    // Non-blocking, so that opening a FIFO without a writer returns at once; the type is then
    // checked on the descriptor itself, so nothing can be swapped in between.
    const int fd = open(converted, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        result = (errno == ENOENT || errno == ENOTDIR) ? kOpenNotFound : kOpenFailed;
        return nullptr;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        result = kOpenNotRegular;
        return nullptr;
    }
    // O_NONBLOCK has no effect on a regular file, so it may stay: two calls fewer a file, which
    // counts when a listing opens thousands of them.
    std::FILE* file = fdopen(fd, "rb");
    if (file == nullptr) {
        close(fd);
        result = kOpenFailed;
        return nullptr;
    }
    if (size != nullptr) {
        *size = static_cast<long long>(info.st_size);
    }
    result = kOpenDone;
    return file;
}

int FinalPath(const char* path, char* out, size_t size) {
    char current[kPathSize];
    if (out == nullptr || size == 0 || ToPosixPath(path, current, sizeof current) == 0) {
        return 0;
    }
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (lstat(current, &info) != 0 || !S_ISLNK(info.st_mode)) {
            const size_t length = std::strlen(current);
            if (length >= size) {
                return 0;
            }
            std::memcpy(out, current, length + 1);
            return 1;
        }
        char link[kPathSize];
        const ssize_t read = readlink(current, link, sizeof link - 1);
        if (read <= 0) {
            return 0;
        }
        link[read] = 0;
        if (link[0] == '/') {
            std::memcpy(current, link, static_cast<size_t>(read) + 1);
            continue;
        }
        // Relative to the folder that holds the link.
        char* slash = std::strrchr(current, '/');
        const size_t keep = slash != nullptr ? static_cast<size_t>(slash - current) + 1 : 0;
        if (keep + static_cast<size_t>(read) + 1 > sizeof current) {
            return 0;
        }
        std::memcpy(current + keep, link, static_cast<size_t>(read) + 1);
    }
    return 0; // a loop of links
}

int RemoveFile(const char* path) {
    char converted[kPathSize];
    if (ToPosixPath(path, converted, sizeof converted) == 0) {
        return 0;
    }
    return std::remove(converted) == 0 ? 1 : 0;
}

// ---- libraries
// -----------------------------------------------------------------------------------

void* LibraryOpen(const char* path) {
    char converted[kPathSize];
    if (ToPosixPath(path, converted, sizeof converted) == 0) {
        SetLibraryError("empty or over-long library path");
        return nullptr;
    }
    void* library = dlopen(converted, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        SetLibraryError(dlerror());
    }
    return library;
}

void* LibrarySymbol(void* library, const char* name) {
    if (library == nullptr || name == nullptr) {
        SetLibraryError("no library or no symbol name");
        return nullptr;
    }
    dlerror();
    void* symbol = dlsym(library, name);
    if (symbol == nullptr) {
        const char* error = dlerror();
        SetLibraryError(error != nullptr ? error : "symbol has a null address");
    }
    return symbol;
}

void LibraryClose(void* library) {
    if (library != nullptr) {
        dlclose(library);
    }
}

int IsTerminal(int stream) {
    return stream >= 0 && stream <= 2 && isatty(stream) == 1 ? 1 : 0;
}

const char* LibraryError() {
    return g_libraryError;
}

} // namespace platform
