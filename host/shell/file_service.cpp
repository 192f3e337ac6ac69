#include "host/shell/file_service.h"

#include <charconv>
#include <functional>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "core/text.h"
#include "platform/platform.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// Calls `visit` with each part of a plug-in path, in order: "\" and "/" both separate, empty
// parts are dropped, and the second byte of a double-byte character is never a separator.
template <typename Visit> void ForEachPart(std::string_view path, Visit&& visit) {
    size_t start = 0;
    bool trail = false;
    for (size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (!trail && (c == '\\' || c == '/')) {
            if (i > start) {
                visit(path.substr(start, i - start));
            }
            start = i + 1;
            continue;
        }
        trail = !trail && platform::StartsDoubleByte(static_cast<unsigned char>(c)) != 0;
    }
    if (start < path.size()) {
        visit(path.substr(start));
    }
}

} // namespace

std::vector<std::string> SplitPluginPath(const std::string& path) {
    std::vector<std::string> parts;
    ForEachPart(path, [&parts](std::string_view part) { parts.emplace_back(part); });
    return parts;
}

namespace {

using NativeText = fs::path::string_type;

struct FileFaults {
    size_t countdown = 0;
    bool persistent = false;
    size_t injected = 0;
    Journal* journal = nullptr;
};
FileFaults g_faults;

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

bool IsAbsolutePluginPath(std::string_view path) {
    if (path.size() >= 2 && path[1] == ':') {
        return true; // drive letter
    }
    return !path.empty() && (path[0] == '/' || path[0] == '\\');
}

// `part` joined to a native path text with one separator.
void AppendPart(NativeText& text, std::string_view part) {
    if (!text.empty() && text.back() != fs::path::preferred_separator) {
        text += fs::path::preferred_separator;
    }
#if defined(_WIN32)
    text += fs::path(std::string(part)).native(); // converted from the plug-in's code page
#else
    text.append(part);
#endif
}

// The hash of a name as folded: the one case fold, on a copy kept between calls.
size_t FoldedHash(std::string_view name) {
    static std::string folded;
    folded.assign(name);
    FoldCase(folded.data(), folded.size());
    return std::hash<std::string_view>()(folded);
}

bool FoldedEqual(std::string_view a, std::string_view b) {
    static std::string foldedA;
    static std::string foldedB;
    if (a.size() != b.size()) {
        return false;
    }
    foldedA.assign(a);
    foldedB.assign(b);
    FoldCase(foldedA.data(), foldedA.size());
    FoldCase(foldedB.data(), foldedB.size());
    return foldedA == foldedB;
}

// A folder's entries, found by their folded names, read again only when the folder changed, so
// that looking up many files that do not exist does not rescan a large folder each time. The
// folder of a long roster changes with every save, so a reading allocates nothing a name: the
// names in one vector, an open-addressed table of their places (linear probing; of names that
// fold alike the first read is found first).
struct Listing {
    fs::file_time_type stamp;
    std::vector<std::string> names; // as on disk
    std::vector<uint32_t> slots;    // place in `names` + 1; 0 for none

    void Clear() {
        names.clear();
        slots.clear();
    }
    void Index() {
        size_t size = 16;
        while (size < 2 * names.size()) {
            size *= 2;
        }
        slots.assign(size, 0);
        for (size_t i = 0; i < names.size(); ++i) {
            size_t at = FoldedHash(names[i]) & (size - 1);
            while (slots[at] != 0) {
                at = (at + 1) & (size - 1);
            }
            slots[at] = static_cast<uint32_t>(i + 1);
        }
    }
    const std::string* Find(std::string_view name) const {
        if (slots.empty()) {
            return nullptr;
        }
        const size_t mask = slots.size() - 1;
        for (size_t at = FoldedHash(name) & mask; slots[at] != 0; at = (at + 1) & mask) {
            const std::string& candidate = names[slots[at] - 1];
            if (FoldedEqual(candidate, name)) {
                return &candidate;
            }
        }
        return nullptr;
    }
};

Listing& ListingOf(const fs::path& dir) {
    static std::unordered_map<NativeText, Listing> listings;
    return listings[dir.native()];
}

void AddName(void* names, const char* name) {
    static_cast<std::vector<std::string>*>(names)->emplace_back(name);
}

// The entry of `dir` whose name equals `part` ignoring case, or "" (with `*missing` set when
// `dir` itself cannot be read).
std::string FindNameIgnoringCase(const fs::path& dir, Listing& listing, std::string_view part,
                                 bool* missing = nullptr) {
    std::error_code ec;
    const fs::file_time_type stamp = fs::last_write_time(dir, ec);
    if (missing != nullptr) {
        *missing = static_cast<bool>(ec);
    }
    if (ec) {
        return std::string();
    }
    if (listing.names.empty() || listing.stamp != stamp) {
        listing.Clear();
        listing.stamp = stamp;
#if defined(_WIN32)
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            // The name is cut from the entry's path as text: no path object a name.
            const std::string full = it->path().string();
            const size_t slash = full.find_last_of("\\/");
            AddName(&listing.names,
                    slash == std::string::npos ? full.c_str() : full.c_str() + slash + 1);
        }
#else
        platform::ListFolder(dir.c_str(), AddName, &listing.names);
#endif
        listing.Index();
    }
    const std::string* found = listing.Find(part);
    return found != nullptr ? *found : std::string();
}

// Component by component: the exact name when it exists, else the listing's name ignoring case.
fs::path WalkIgnoringCase(const fs::path& base, const std::vector<std::string>& parts,
                          size_t count) {
    std::error_code ec;
    fs::path current = base;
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
        const std::string name = FindNameIgnoringCase(current, ListingOf(current), part);
        if (name.empty()) {
            return fs::path();
        }
        current /= name;
    }
    return current;
}

fs::path FindParts(const fs::path& base, const std::vector<std::string>& parts,
                   fs::file_status* status) {
    const fs::path walked = WalkIgnoringCase(base, parts, parts.size());
    std::error_code ec;
    const fs::file_status found =
        walked.empty() ? fs::file_status(fs::file_type::not_found) : fs::status(walked, ec);
    if (status != nullptr) {
        *status = found;
    }
    return walked;
}

// Where a plug-in path is not there as written: its folder (found once, then kept) and the
// folder's listing.
fs::path FindInFolderIgnoringCase(const fs::path& base, std::string_view path,
                                  std::string_view parentParts, std::string_view last,
                                  fs::file_status* found) {
    struct Folder {
        fs::path path;
        Listing* listing;
    };
    static std::unordered_map<NativeText, Folder> folders; // base and parent parts -> folder
    static NativeText key;                                 // kept: no allocation a lookup
    key.assign(base.native());
    key += NativeText::value_type{0};
#if defined(_WIN32)
    key += fs::path(std::string(parentParts)).native();
#else
    key.append(parentParts);
#endif
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto it = folders.find(key);
        if (it == folders.end()) {
            const std::vector<std::string> parts = SplitPluginPath(std::string(path));
            fs::path folder = WalkIgnoringCase(base, parts, parts.size() - 1);
            if (folder.empty()) {
                break;
            }
            Listing* listing = &ListingOf(folder);
            it = folders.emplace(key, Folder{std::move(folder), listing}).first;
        }
        bool missing = false;
        const std::string name =
            FindNameIgnoringCase(it->second.path, *it->second.listing, last, &missing);
        if (!name.empty()) {
            fs::path result = it->second.path / name;
            std::error_code ec;
            *found = fs::status(result, ec);
            return result;
        }
        if (!missing) {
            break;
        }
        folders.erase(it); // the folder went away: walk again
    }
    *found = fs::file_status(fs::file_type::not_found);
    return fs::path();
}

// Each path is resolved once: the name as written costs one status call, built as one text and
// one path object; only a path that is not there as written is looked up ignoring case, in its
// folder's listing (one more status call, of the folder).
// The status of a path spelled as the system takes it. On POSIX one status call on the text
// itself: a path object would first be split into its parts, which is most of the cost when
// thousands of files are looked for.
fs::file_status StatusOf(const NativeText& text) {
#if defined(_WIN32)
    std::error_code ec;
    return fs::status(fs::path(text), ec);
#else
    switch (platform::PathKind(text.c_str())) {
    case platform::kPathMissing:
        return fs::file_status(fs::file_type::not_found);
    case platform::kPathFile:
        return fs::file_status(fs::file_type::regular);
    case platform::kPathFolder:
        return fs::file_status(fs::file_type::directory);
    default:
        return fs::file_status(fs::file_type::unknown);
    }
#endif
}

// `path` under `base`, as written or else ignoring case; true when found. `found`, when given,
// receives the path (made only then: a caller asking whether a file exists needs none).
bool FindPathIgnoringCase(const fs::path& base, std::string_view path, fs::file_status* status,
                          fs::path* found) {
    NativeText text;
    text.reserve(base.native().size() + path.size() + 2); // the one allocation of the call
    text += base.native();
    bool plain = true;
    size_t count = 0;
    std::string_view last;
    size_t lastAt = 0; // where the last part starts in `path`
    ForEachPart(path, [&](std::string_view part) {
        plain = plain && part != "." && part != "..";
        last = part;
        lastAt = static_cast<size_t>(part.data() - path.data());
        AppendPart(text, part);
        ++count;
    });
    fs::path result;
    fs::file_status kind;
    if (!plain || count == 0) {
        result = FindParts(base, SplitPluginPath(std::string(path)), &kind);
    } else if (fs::exists(kind = StatusOf(text))) {
        if (status != nullptr) {
            *status = kind;
        }
        if (found != nullptr) {
            *found = fs::path(std::move(text));
        }
        return true;
    } else {
        result = FindInFolderIgnoringCase(base, path, path.substr(0, lastAt), last, &kind);
    }
    if (status != nullptr) {
        *status = kind;
    }
    const bool located = !result.empty();
    if (found != nullptr) {
        *found = std::move(result);
    }
    return located;
}

fs::path FindPathIgnoringCase(const fs::path& base, std::string_view path,
                              fs::file_status* status) {
    fs::path found;
    FindPathIgnoringCase(base, path, status, &found);
    return found;
}

} // namespace

fs::path FindIgnoringCase(const fs::path& base, const std::vector<std::string>& parts,
                          fs::file_status* status) {
    // The parts as SplitPluginPath gives them join into one plug-in path that splits into the
    // same parts again.
    std::string path;
    for (const std::string& part : parts) {
        if (!path.empty()) {
            path += '/';
        }
        path += part;
    }
    return FindPathIgnoringCase(base, path, status);
}

void FailFileOperation(size_t n, bool persistent) {
    g_faults.countdown = n;
    g_faults.persistent = persistent;
    g_faults.injected = 0;
}

size_t InjectedFileFailures() {
    return g_faults.injected;
}

HostFiles::HostFiles(Journal* journal, fs::path root) : journal_(journal), root_(std::move(root)) {
    g_faults.journal = journal;
}

HostFiles::~HostFiles() {
    if (g_faults.journal == journal_) {
        g_faults = FileFaults{};
    }
    for (auto& entry : open_) {
        std::fclose(entry.second);
    }
}

fs::path HostFiles::Resolve(const char* path, fs::file_status* status) const {
    fs::path found;
    Locate(path, status, &found);
    return found;
}

bool HostFiles::Locate(const char* path, fs::file_status* status, fs::path* found) const {
    if (status != nullptr) {
        *status = fs::file_status(fs::file_type::not_found);
    }
    const std::string_view text = BoundedView(path); // read in place: no copy a call
    if (text.empty()) {
        return false;
    }
    if (IsAbsolutePluginPath(text)) {
#if defined(_WIN32)
        std::error_code ec;
        fs::path p{std::string(text)};
        const fs::file_status kind = fs::status(p, ec);
        if (status != nullptr) {
            *status = kind;
        }
        if (found != nullptr && fs::exists(kind)) {
            *found = std::move(p);
        }
        return fs::exists(kind);
#else
        static const fs::path top("/");
        return FindPathIgnoringCase(top, text, status, found);
#endif
    }
    if (FindPathIgnoringCase(root_, text, status, found)) {
        return true;
    }
    std::error_code ec;
    return FindPathIgnoringCase(fs::current_path(ec), text, status, found);
}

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
    const int32_t handle = nextHandle_++;
    open_[handle] = f;
    journal_->Ledger().Opened(handle, Bounded(path));
    journal_->Call("FMG FileOpen(" + Quote(path) + ") -> " + std::to_string(handle));
    return handle;
}

int32_t HostFiles::FileRead(int32_t handle, void* buffer, int32_t count) {
    auto it = open_.find(handle);
    if (journal_->Ledger().FileIsOpen("FMG FileRead", handle) == 0 || it == open_.end()) {
        journal_->Call(Format("FMG FileRead(%d, %d) -> -1", handle, count));
        return -1;
    }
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
    const size_t n = std::fread(buffer, 1, static_cast<size_t>(count), it->second);
    journal_->Call(Format("FMG FileRead(%d, %d) -> %zu bytes", handle, count, n));
    return static_cast<int32_t>(n);
}

int32_t HostFiles::FileExists(const char* path, int32_t flag) {
    fs::file_status status;
    const bool found = Locate(path, &status, nullptr);
    const int32_t result = found && fs::is_regular_file(status) ? 1 : 0;
    // Called once a pilot on every entry of the main screen: the line is built in place.
    std::string line;
    line.reserve(48 + BoundedView(path).size()); // kept by the journal: no more than it needs
    line += "FMG FileExists(";
    AppendQuoted(line, path);
    line += ", ";
    char number[16];
    line.append(number, std::to_chars(number, number + sizeof number, flag).ptr);
    line += ") -> ";
    line += result != 0 ? '1' : '0';
    journal_->Call(std::move(line));
    return result;
}

void HostFiles::PushDirectory() {
    std::error_code ec;
    stack_.push_back(fs::current_path(ec));
    journal_->Ledger().Pushed();
    journal_->Call(Format("FMG PushDirectory (depth %zu)", stack_.size()));
}

void HostFiles::PopDirectory() {
    if (journal_->Ledger().Popped() == 0 || stack_.empty()) {
        journal_->Call("FMG PopDirectory");
        return;
    }
    std::error_code ec;
    fs::current_path(stack_.back(), ec);
    stack_.pop_back();
    journal_->Call(Format("FMG PopDirectory (depth %zu)", stack_.size()));
}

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
int MenuHostFileFault(const char* operation, const char* path) {
    return host::FailsNow(operation != nullptr ? operation : "?", host::Bounded(path)) ? 1 : 0;
}
