#include "host/shell/path_resolver.h"

#include <functional>
#include <system_error>
#include <utility>

#include "core/text.h"
#include "host/ledger/bounded_text.h"
#include "platform/platform.h"

namespace host {

namespace fs = std::filesystem;

namespace {

using NativeText = fs::path::string_type;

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

void AddName(void* names, const char* name) {
    static_cast<std::vector<std::string>*>(names)->emplace_back(name);
}

} // namespace

std::vector<std::string> SplitPluginPath(const std::string& path) {
    std::vector<std::string> parts;
    ForEachPart(path, [&parts](std::string_view part) { parts.emplace_back(part); });
    return parts;
}

fs::path JoinPluginPath(const fs::path& base, const std::string& relative) {
    fs::path joined = base;
    for (const std::string& part : SplitPluginPath(relative)) {
        joined /= part;
    }
    return joined;
}

// ---- folding and listings ----------------------------------------------------------------------

size_t PathResolver::Folding::Hash(std::string_view name) {
    a_.assign(name);
    FoldCase(a_.data(), a_.size());
    return std::hash<std::string_view>()(a_);
}

bool PathResolver::Folding::Equal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    a_.assign(a);
    b_.assign(b);
    FoldCase(a_.data(), a_.size());
    FoldCase(b_.data(), b_.size());
    return a_ == b_;
}

void PathResolver::Listing::Index(Folding& folding) {
    size_t size = 16;
    while (size < 2 * names.size()) {
        size *= 2;
    }
    slots.assign(size, 0);
    for (size_t i = 0; i < names.size(); ++i) {
        size_t at = folding.Hash(names[i]) & (size - 1);
        while (slots[at] != 0) {
            at = (at + 1) & (size - 1);
        }
        slots[at] = static_cast<uint32_t>(i + 1);
    }
}

const std::string* PathResolver::Listing::Find(std::string_view name, Folding& folding) const {
    if (slots.empty()) {
        return nullptr;
    }
    const size_t mask = slots.size() - 1;
    for (size_t at = folding.Hash(name) & mask; slots[at] != 0; at = (at + 1) & mask) {
        const std::string& candidate = names[slots[at] - 1];
        if (folding.Equal(candidate, name)) {
            return &candidate;
        }
    }
    return nullptr;
}

PathResolver::Listing& PathResolver::ListingOf(const fs::path& dir) {
    return listings_[dir.native()];
}

// ---- lookups -----------------------------------------------------------------------------------

PathResolver::PathResolver(fs::path root) : root_(std::move(root)) {}

// The entry of `dir` whose name equals `part` ignoring case, or "" (with `*missing` set when
// `dir` itself cannot be read).
std::string PathResolver::FindName(const fs::path& dir, Listing& listing, std::string_view part,
                                   bool* missing) {
    std::error_code ec;
    const fs::file_time_type stamp = fs::last_write_time(dir, ec);
    if (missing != nullptr) {
        *missing = static_cast<bool>(ec);
    }
    if (ec) {
        return std::string();
    }
    if (listing.names.empty() || listing.stamp != stamp) {
        listing.names.clear();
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
        listing.Index(folding_);
    }
    const std::string* found = listing.Find(part, folding_);
    return found != nullptr ? *found : std::string();
}

// Component by component: the exact name when it exists, else the listing's name ignoring case.
fs::path PathResolver::Walk(const fs::path& base, const std::vector<std::string>& parts,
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
        const std::string name = FindName(current, ListingOf(current), part);
        if (name.empty()) {
            return fs::path();
        }
        current /= name;
    }
    return current;
}

fs::path PathResolver::WalkAll(const fs::path& base, const std::vector<std::string>& parts,
                               fs::file_status* status) {
    const fs::path walked = Walk(base, parts, parts.size());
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
fs::path PathResolver::FindInFolder(const fs::path& base, std::string_view path,
                                    std::string_view parentParts, std::string_view last,
                                    fs::file_status* found) {
    NativeText& key = key_;
    key.assign(base.native());
    key += NativeText::value_type{0};
#if defined(_WIN32)
    key += fs::path(std::string(parentParts)).native();
#else
    key.append(parentParts);
#endif
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto it = folders_.find(key);
        if (it == folders_.end()) {
            const std::vector<std::string> parts = SplitPluginPath(std::string(path));
            fs::path folder = Walk(base, parts, parts.size() - 1);
            if (folder.empty()) {
                break;
            }
            Listing* listing = &ListingOf(folder);
            it = folders_.emplace(key, Folder{std::move(folder), listing}).first;
        }
        bool missing = false;
        const std::string name = FindName(it->second.path, *it->second.listing, last, &missing);
        if (!name.empty()) {
            fs::path result = it->second.path / name;
            std::error_code ec;
            *found = fs::status(result, ec);
            return result;
        }
        if (!missing) {
            break;
        }
        folders_.erase(it); // the folder went away: walk again
    }
    *found = fs::file_status(fs::file_type::not_found);
    return fs::path();
}

// `path` under `base`, as written or else ignoring case; true when found. `found`, when given,
// receives the path (made only then: a caller asking whether a file exists needs none).
bool PathResolver::FindPath(const fs::path& base, std::string_view path, fs::file_status* status,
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
        result = WalkAll(base, SplitPluginPath(std::string(path)), &kind);
    } else if (fs::exists(kind = StatusOf(text))) {
        if (status != nullptr) {
            *status = kind;
        }
        if (found != nullptr) {
            *found = fs::path(std::move(text));
        }
        return true;
    } else {
        result = FindInFolder(base, path, path.substr(0, lastAt), last, &kind);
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

fs::path PathResolver::Find(const fs::path& base, const std::vector<std::string>& parts,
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
    fs::path found;
    FindPath(base, path, status, &found);
    return found;
}

fs::path PathResolver::Resolve(const char* path, fs::file_status* status) {
    fs::path found;
    Locate(path, status, &found);
    return found;
}

bool PathResolver::Locate(const char* path, fs::file_status* status, fs::path* found) {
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
        return FindPath(top, text, status, found);
#endif
    }
    if (FindPath(root_, text, status, found)) {
        return true;
    }
    std::error_code ec;
    return FindPath(fs::current_path(ec), text, status, found);
}

fs::path PathResolver::ResolveForWrite(const std::string& path) {
    std::vector<std::string> parts = SplitPluginPath(path);
    if (parts.empty()) {
        return fs::path();
    }
    const std::string last = parts.back();
    parts.pop_back();
    fs::path parent = IsAbsolutePluginPath(path) ? Find(fs::path("/"), parts) : Find(root_, parts);
    if (parent.empty()) {
        return fs::path();
    }
    fs::path existing = Find(parent, {last});
    return existing.empty() ? parent / last : existing;
}

} // namespace host
