/*
 * Maps the path strings a plug-in passes in onto files on disk, ignoring letter case, and serves
 * its file calls (open, read, exists, close, push and pop of the working directory). Each call is
 * recorded in the journal and checked against the journal's ledger. A path is split on either
 * slash, tried exactly as written first, and looked up in a case-folded folder listing only when
 * missing; static caches keep listings and found folders across calls. A process-wide countdown
 * armed by FailFileOperation fails a chosen file operation, both in HostFiles and, through
 * MenuHostFileFault, in the plug-ins. HostFiles owns its open FILE pointers and its directory
 * stack.
 */
#include "host/file_service.h"

#include <algorithm>
#include <map>
#include <system_error>
#include <unordered_map>

#include "core/text.h"
#include "platform/platform.h"

namespace host {

namespace fs = std::filesystem;

// Both separators split, empty parts are dropped, and "." and ".." are kept for the walk; for
// example "a\b//c" gives {"a", "b", "c"}.
std::vector<std::string> SplitPluginPath(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    bool trail = false; // the byte is the second of a double-byte character, never a separator
    for (char c : path) {
        if (!trail && (c == '\\' || c == '/')) {
            if (!part.empty()) {
                parts.push_back(part);
            }
            part.clear();
            continue;
        }
        part += c;
        // After a lead byte, trail is true for exactly the next byte, so that byte joins the name
        // even when it equals a slash or backslash.
        trail = !trail && platform::IsLeadByte(static_cast<unsigned char>(c)) != 0;
    }
    if (!part.empty()) {
        parts.push_back(part);
    }
    return parts;
}

namespace {

// countdown is how many operations remain until the next failure, where 0 means none is armed.
// persistent keeps failing every operation after that one, injected counts the failures made, and
// journal receives a note of each.
struct FileFaults {
    size_t countdown = 0;
    bool persistent = false;
    size_t injected = 0;
    Journal* journal = nullptr;
};
// One instance for the whole process, so operations by the host and by the plug-ins share one
// countdown.
FileFaults g_faults;

// Each call while armed decrements the countdown, and the call that brings it to zero fails;
// countdown 3 lets two operations through and fails the third. When persistent, the countdown is
// reset to 1, so every later call also fails.
bool FailsNow(const char* operation, const std::string& path) {
    if (g_faults.countdown == 0 || --g_faults.countdown > 0) {
        return false;
    }
    g_faults.countdown = g_faults.persistent ? 1 : 0;
    g_faults.injected++;
    if (g_faults.journal != nullptr) {
        g_faults.journal->Record(
            Format("%s of %s fails (injected failure)", operation, path.c_str()));
    }
    return true;
}

// "X:" counts as absolute on every platform, as does a leading slash or backslash.
bool IsAbsolutePluginPath(const std::string& path) {
    if (path.size() >= 2 && path[1] == ':') {
        return true; // drive letter
    }
    return !path.empty() && (path[0] == '/' || path[0] == '\\');
}

// The entry of `dir` whose name equals `part` ignoring case, or "" (with `*missing` set when
// `dir` itself cannot be read). Listings are kept per directory and read again only when the
// directory changed, so that looking up many files that do not exist does not rescan a large
// folder each time.
std::string FindNameIgnoringCase(const fs::path& dir, const std::string& part,
                                 bool* missing = nullptr) {
    struct Listing {
        fs::file_time_type stamp;
        std::unordered_map<std::string, std::string> names; // folded -> as on disk
    };
    // Keyed by the folder's path text and kept for the life of the process.
    static std::map<std::string, Listing> listings;
    std::error_code ec;
    // The folder's modification time serves as the cache stamp; an error here means the folder
    // cannot be read.
    const fs::file_time_type stamp = fs::last_write_time(dir, ec);
    if (missing != nullptr) {
        *missing = static_cast<bool>(ec);
    }
    if (ec) {
        return std::string();
    }
    Listing& listing = listings[dir.string()];
    // A listing is rebuilt when it is empty or its stamp changed, so an empty folder is read again
    // on each lookup. Reserving the previous size avoids rehashing when the folder barely changed.
    if (listing.names.empty() || listing.stamp != stamp) {
        const size_t before = listing.names.size();
        listing.names.clear();
        listing.names.reserve(before);
        listing.stamp = stamp;
        // Iteration stops at the first error and keeps what it read so far.
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            // The name is cut from the entry's path as text: no path object a name.
            const std::string full = it->path().string();
#if defined(_WIN32)
            const size_t slash = full.find_last_of("\\/");
#else
            const size_t slash = full.rfind('/');
#endif
            const std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
            // emplace keeps the first name when two names on disk fold alike.
            listing.names.emplace(FoldedCase(name), name);
        }
    }
    auto it = listing.names.find(FoldedCase(part));
    return it == listing.names.end() ? std::string() : it->second;
}

// Component by component: the exact name when it exists, else the listing's name ignoring case.
fs::path WalkIgnoringCase(const fs::path& base, const std::vector<std::string>& parts,
                          size_t count) {
    std::error_code ec;
    fs::path current = base;
    // Only the first `count` parts are walked, which lets FindIgnoringCase find a file's folder
    // without its last part. ".." goes to the parent of the path built so far, and a part found
    // neither exactly nor ignoring case makes the result empty.
    for (size_t i = 0; i < count; ++i) {
        const std::string& part = parts[i];
        if (part == ".") {
            continue;
        }
        if (part == "..") {
            current = current.parent_path();
            continue;
        }
        fs::path exact = current / part;
        if (fs::exists(exact, ec)) {
            current = exact;
            continue;
        }
        const std::string name = FindNameIgnoringCase(current, part);
        if (name.empty()) {
            return fs::path();
        }
        current /= name;
    }
    return current;
}

} // namespace

fs::path FindIgnoringCase(const fs::path& base, const std::vector<std::string>& parts,
                          fs::file_status* status) {
    // `*status` receives what was found, and not_found when nothing was. With no parts, the walk
    // covers zero parts, so the result is `base` itself.
    fs::file_status found;
    bool plain = !parts.empty();
    for (const std::string& part : parts) {
        plain = plain && part != "." && part != "..";
    }
    // Paths containing "." or "..", and empty part lists, take the slow walk part by part; all
    // others take the fast path below.
    if (!plain) {
        const fs::path walked = WalkIgnoringCase(base, parts, parts.size());
        std::error_code ec;
        found = walked.empty() ? fs::file_status(fs::file_type::not_found) : fs::status(walked, ec);
        if (status != nullptr) {
            *status = found;
        }
        return walked;
    }
    // Each path is resolved once: the name as written costs one status call, and only a path
    // that is not there as written is looked up ignoring case, in its folder's listing. Folders
    // once found are kept, so that many files of one folder do not walk its path each time.
    std::error_code ec;
    // The parts are joined with the platform separator, adding one only where `base` does not
    // already end in it.
    fs::path::string_type text = base.native(); // joined as text: one path built, not one a part
    for (const std::string& part : parts) {
        if (!text.empty() && text.back() != fs::path::preferred_separator) {
            text += fs::path::preferred_separator;
        }
        text += fs::path(part).native();
    }
    const fs::path exact(std::move(text));
    found = fs::status(exact, ec);
    fs::path result;
    if (fs::exists(found)) {
        result = exact;
    } else {
        // Parts are separated by '\0', which no file name contains: base "/g" with parts {"Data",
        // "a.ini"} gives the key "/g\0Data".
        static std::map<std::string, fs::path> folders; // base and parent parts -> folder
        std::string key = base.string();
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            key += '\0';
            key += parts[i];
        }
        // A second attempt happens only when the cached folder can no longer be read: its entry is
        // dropped and the folder is walked again.
        for (int attempt = 0; attempt < 2 && result.empty(); ++attempt) {
            auto it = folders.find(key);
            if (it == folders.end()) {
                const fs::path folder = WalkIgnoringCase(base, parts, parts.size() - 1);
                if (folder.empty()) {
                    break;
                }
                it = folders.emplace(key, folder).first;
            }
            bool missing = false;
            const std::string name = FindNameIgnoringCase(it->second, parts.back(), &missing);
            if (!name.empty()) {
                result = it->second / name;
                found = fs::status(result, ec);
            } else if (missing) {
                folders.erase(it); // the folder went away: walk again
            } else {
                // The folder is readable but holds no matching name, so the path does not exist.
                break;
            }
        }
        if (result.empty()) {
            found = fs::file_status(fs::file_type::not_found);
        }
    }
    if (status != nullptr) {
        *status = found;
    }
    return result;
}

// Arms the countdown so that the nth file operation from now fails, and restarts the count of
// injected failures.
void FailFileOperation(size_t n, bool persistent) {
    g_faults.countdown = n;
    g_faults.persistent = persistent;
    g_faults.injected = 0;
}

size_t InjectedFileFailures() {
    return g_faults.injected;
}

// The newest HostFiles's journal receives the notes of injected failures.
HostFiles::HostFiles(Journal* journal, fs::path root) : journal_(journal), root_(std::move(root)) {
    g_faults.journal = journal;
}

HostFiles::~HostFiles() {
    // The fault state is cleared only while this object's journal is still the registered one, so
    // destroying an older HostFiles leaves a newer one's settings alone.
    if (g_faults.journal == journal_) {
        g_faults = FileFaults{};
    }
    for (auto& entry : open_) {
        std::fclose(entry.second);
    }
}

// An absolute path is used as written on Windows and looked up from "/" ignoring case elsewhere. A
// relative path is tried under root_ first, then under the working directory. Empty text gives an
// empty path.
fs::path HostFiles::Resolve(const char* path, fs::file_status* status) const {
    if (status != nullptr) {
        *status = fs::file_status(fs::file_type::not_found);
    }
    const std::string text = Bounded(path);
    if (text.empty()) {
        return fs::path();
    }
    const std::vector<std::string> parts = SplitPluginPath(text);
    if (IsAbsolutePluginPath(text)) {
#if defined(_WIN32)
        std::error_code ec;
        fs::path p(text);
        const fs::file_status found = fs::status(p, ec);
        if (status != nullptr) {
            *status = found;
        }
        return fs::exists(found) ? p : fs::path();
#else
        return FindIgnoringCase(fs::path("/"), parts, status);
#endif
    }
    fs::path found = FindIgnoringCase(root_, parts, status);
    if (!found.empty()) {
        return found;
    }
    std::error_code ec;
    return FindIgnoringCase(fs::current_path(ec), parts, status);
}

// The folder must already exist (found ignoring case) while the file need not. An existing file
// keeps its spelling on disk; a new one is named as written, so "a.ini" gives root_/a.ini. There
// is no fallback to the working directory.
fs::path HostFiles::ResolveForWrite(const std::string& path) const {
    std::vector<std::string> parts = SplitPluginPath(path);
    if (parts.empty()) {
        return fs::path();
    }
    const std::string last = parts.back();
    parts.pop_back();
    fs::path parent = IsAbsolutePluginPath(path) ? FindIgnoringCase(fs::path("/"), parts)
                                                 : FindIgnoringCase(root_, parts);
    if (parent.empty()) {
        return fs::path();
    }
    fs::path existing = FindIgnoringCase(parent, {last});
    return existing.empty() ? parent / last : existing;
}

void HostFiles::FileClose(int32_t handle) {
    journal_->Call(Format("FMG FileClose(%d)", handle));
    auto it = open_.find(handle);
    // The call is journaled first; the FILE is closed only when the ledger accepts the close and
    // this object holds the handle.
    if (journal_->Ledger().Closed("FMG FileClose", handle) == 0 || it == open_.end()) {
        return;
    }
    std::fclose(it->second);
    open_.erase(it);
}

int32_t HostFiles::FileOpen(const char* path) {
    const fs::path file = Resolve(path);
    int status = platform::kOpenNotFound;
    std::FILE* f = nullptr;
    // An injected failure applies only to a path that resolved, and it reports "cannot be opened".
    if (!file.empty() && FailsNow("open", Bounded(path))) {
        status = platform::kOpenFailed;
    } else if (!file.empty()) {
        f = platform::OpenRegularFile(file.string().c_str(), &status);
    }
    if (f == nullptr) {
        if (status == platform::kOpenNotRegular) {
            journal_->Warn(file.string() + " is not a regular file (a folder, FIFO or device); "
                                           "menuhost opens regular files only and skipped it");
        }
        journal_->Call("FMG FileOpen(" + Quote(path) + ") -> -1 (" +
                       (status == platform::kOpenNotRegular ? "not a regular file"
                        : status == platform::kOpenNotFound ? "no such file"
                                                            : "cannot be opened") +
                       ")");
        return -1;
    }
    // Handles count up from nextHandle_ and are never handed out twice by one HostFiles.
    const int32_t handle = nextHandle_++;
    open_[handle] = f;
    journal_->Ledger().Opened(handle, Bounded(path));
    journal_->Call("FMG FileOpen(" + Quote(path) + ") -> " + std::to_string(handle));
    return handle;
}

int32_t HostFiles::FileRead(int32_t handle, void* buffer, int32_t count) {
    auto it = open_.find(handle);
    // Returns -1 when the ledger rejects the handle or this object holds no FILE for it.
    if (journal_->Ledger().FileIsOpen("FMG FileRead", handle) == 0 || it == open_.end()) {
        journal_->Call(Format("FMG FileRead(%d, %d) -> -1", handle, count));
        return -1;
    }
    // Malformed calls are rejected before FailsNow, so they do not use up the countdown.
    if (buffer == nullptr || count < 0) {
        journal_->Call(Format("FMG FileRead(%d, %d) -> -1", handle, count));
        journal_->Ledger().Report(Rule::CallArguments,
                                  {Format("FMG FileRead(%d, %s, %d)", handle,
                                          buffer == nullptr ? "none" : "buffer", count),
                                   "a buffer and a count of 0 or more"});
        return -1;
    }
    if (FailsNow("read", Format("file handle %d", handle))) {
        journal_->Call(Format("FMG FileRead(%d, %d) -> -1", handle, count));
        return -1;
    }
    // Returns the number of bytes read, fewer than `count` at the end of the file.
    const size_t n = std::fread(buffer, 1, static_cast<size_t>(count), it->second);
    journal_->Call(Format("FMG FileRead(%d, %d) -> %zu bytes", handle, count, n));
    return static_cast<int32_t>(n);
}

int32_t HostFiles::FileExists(const char* path, int32_t flag) {
    fs::file_status status;
    const fs::path file = Resolve(path, &status);
    // Only a regular file counts, so a folder gives 0.
    const int32_t result = !file.empty() && fs::is_regular_file(status) ? 1 : 0;
    journal_->Call(Format("FMG FileExists(%s, %d) -> %d", Quote(path).c_str(), flag, result));
    return result;
}

void HostFiles::PushDirectory() {
    std::error_code ec;
    // Only records the working directory; PopDirectory returns to it.
    stack_.push_back(fs::current_path(ec));
    journal_->Ledger().Pushed();
    journal_->Call(Format("FMG PushDirectory (depth %zu)", stack_.size()));
}

void HostFiles::PopDirectory() {
    // Restores a directory only when the ledger accepts the pop and one was saved.
    if (journal_->Ledger().Popped() == 0 || stack_.empty()) {
        journal_->Call("FMG PopDirectory");
        return;
    }
    std::error_code ec;
    fs::current_path(stack_.back(), ec);
    stack_.pop_back();
    journal_->Call(Format("FMG PopDirectory (depth %zu)", stack_.size()));
}

// Closes every open file and returns to the first saved directory, where the process was before
// the first unmatched push.
void HostFiles::CloseAll() {
    for (auto& entry : open_) {
        std::fclose(entry.second);
    }
    open_.clear();
    if (!stack_.empty()) {
        std::error_code ec;
        fs::current_path(stack_.front(), ec);
        stack_.clear();
    }
}

} // namespace host

// The platform layer of every module in the process (the plug-ins' copies included) asks the
// program for this function by name before each file operation of a save.
#if defined(_WIN32)
extern "C" __declspec(dllexport) int MenuHostFileFault(const char* operation, const char* path);
#else
extern "C" __attribute__((visibility("default"))) int MenuHostFileFault(const char* operation,
                                                                        const char* path);
#endif
// Returns 1 when the operation is to fail. A null operation is recorded as "?".
int MenuHostFileFault(const char* operation, const char* path) {
    return host::FailsNow(operation != nullptr ? operation : "?", host::Bounded(path)) ? 1 : 0;
}
