#include "host/file_service.h"

#include <algorithm>
#include <map>
#include <system_error>

#include "core/text.h"
#include "platform/platform.h"

namespace host {

namespace fs = std::filesystem;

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
        trail = !trail && platform::IsLeadByte(static_cast<unsigned char>(c)) != 0;
    }
    if (!part.empty()) {
        parts.push_back(part);
    }
    return parts;
}

namespace {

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

bool IsAbsolutePluginPath(const std::string& path) {
    if (path.size() >= 2 && path[1] == ':') {
        return true; // drive letter
    }
    return !path.empty() && (path[0] == '/' || path[0] == '\\');
}

// The entry of `dir` whose name equals `part` ignoring case, or "". Listings are kept per
// directory and read again only when the directory changed, so that looking up many files
// that do not exist does not rescan a large folder each time.
std::string FindNameIgnoringCase(const fs::path& dir, const std::string& part) {
    struct Listing {
        fs::file_time_type stamp;
        std::map<std::string, std::string> names; // folded -> as on disk
    };
    static std::map<std::string, Listing> listings;
    std::error_code ec;
    const fs::file_time_type stamp = fs::last_write_time(dir, ec);
    if (ec) {
        return std::string();
    }
    Listing& listing = listings[dir.string()];
    if (listing.names.empty() || listing.stamp != stamp) {
        listing.names.clear();
        listing.stamp = stamp;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            listing.names.emplace(FoldedCase(name), name);
        }
    }
    auto it = listing.names.find(FoldedCase(part));
    return it == listing.names.end() ? std::string() : it->second;
}

} // namespace

fs::path FindIgnoringCase(const fs::path& base, const std::vector<std::string>& parts) {
    std::error_code ec;
    fs::path current = base;
    for (const std::string& part : parts) {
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

fs::path HostFiles::Resolve(const char* path) const {
    const std::string text = Bounded(path);
    if (text.empty()) {
        return fs::path();
    }
    const std::vector<std::string> parts = SplitPluginPath(text);
    if (IsAbsolutePluginPath(text)) {
#if defined(_WIN32)
        std::error_code ec;
        fs::path p(text);
        return fs::exists(p, ec) ? p : fs::path();
#else
        return FindIgnoringCase(fs::path("/"), parts);
#endif
    }
    fs::path found = FindIgnoringCase(root_, parts);
    if (!found.empty()) {
        return found;
    }
    std::error_code ec;
    return FindIgnoringCase(fs::current_path(ec), parts);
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
    const fs::path file = Resolve(path);
    std::error_code ec;
    const int32_t result = !file.empty() && fs::is_regular_file(file, ec) ? 1 : 0;
    journal_->Call(Format("FMG FileExists(%s, %d) -> %d", Quote(path).c_str(), flag, result));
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
