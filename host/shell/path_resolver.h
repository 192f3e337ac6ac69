// Plug-in paths on this system. A plug-in names files Windows-style ("pilots\Pilot001.plt"); the
// resolver finds them on every OS: "\" and "/" both separate, the second byte of a double-byte
// character is never a separator, and letter case is ignored as on Windows (on POSIX a part is
// matched ignoring case only where the exact name is absent). A relative path is taken against
// the game folder first and the process's current directory second; an absolute path as it is.
//
// Each path is resolved once: the name as written costs one status call; only a path that is not
// there as written is looked up ignoring case, in its folder's listing. A folder's listing is
// read once and kept with the folder's time stamp (read again when the folder changed), so that
// looking up many files that do not exist does not rescan a large folder each time. The listings
// and the folders found belong to the resolver and end with it.
//
// Results: a path found, or an empty path when there is none; Locate answers true when found.
// Nothing here writes to disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace host {

class PathResolver {
public:
    // Relative plug-in paths are taken against `root` (the game folder) first.
    explicit PathResolver(std::filesystem::path root);
    PathResolver(const PathResolver&) = delete;
    PathResolver& operator=(const PathResolver&) = delete;

    const std::filesystem::path& Root() const { return root_; }

    // The existing file or directory a plug-in path names, or empty when there is none; its
    // status into `status` when given (what was found out on the way: no second look). The path
    // is read at most 260 bytes (a plug-in's text may be unterminated).
    std::filesystem::path Resolve(const char* path, std::filesystem::file_status* status = nullptr);
    // The same without the path when `found` is none (what a question of existence needs):
    // true when there is such a file or directory.
    bool Locate(const char* path, std::filesystem::file_status* status,
                std::filesystem::path* found);
    // Where a plug-in path would be created (the existing parent resolved, the last part as
    // given, or the existing file in another letter case); empty when the parent is missing.
    std::filesystem::path ResolveForWrite(const std::string& path);
    // `parts` (as SplitPluginPath gives them) under `base`, part by part, ignoring letter case
    // where the exact name is absent; empty when a part is missing. `status` receives the status
    // of what was found (not_found when nothing was).
    std::filesystem::path Find(const std::filesystem::path& base,
                               const std::vector<std::string>& parts,
                               std::filesystem::file_status* status = nullptr);

private:
    using NativeText = std::filesystem::path::string_type;
    // Folds names to compare them ignoring case, in buffers kept between calls.
    class Folding {
    public:
        size_t Hash(std::string_view name);
        bool Equal(std::string_view a, std::string_view b);

    private:
        std::string a_;
        std::string b_;
    };
    // A folder's entries, found by their folded names. The names in one vector and an
    // open-addressed table of their places (linear probing; of names that fold alike the first
    // read is found first): a folder read again allocates nothing a name.
    struct Listing {
        std::filesystem::file_time_type stamp;
        std::vector<std::string> names; // as on disk
        std::vector<uint32_t> slots;    // place in `names` + 1; 0 for none

        void Index(Folding& folding);
        const std::string* Find(std::string_view name, Folding& folding) const;
    };
    // The folder of a plug-in path that was not there as written, found once, then kept.
    struct Folder {
        std::filesystem::path path;
        Listing* listing;
    };

    Listing& ListingOf(const std::filesystem::path& dir);
    std::string FindName(const std::filesystem::path& dir, Listing& listing, std::string_view part,
                         bool* missing = nullptr);
    std::filesystem::path Walk(const std::filesystem::path& base,
                               const std::vector<std::string>& parts, size_t count);
    std::filesystem::path WalkAll(const std::filesystem::path& base,
                                  const std::vector<std::string>& parts,
                                  std::filesystem::file_status* status);
    std::filesystem::path FindInFolder(const std::filesystem::path& base, std::string_view path,
                                       std::string_view parentParts, std::string_view last,
                                       std::filesystem::file_status* found);
    bool FindPath(const std::filesystem::path& base, std::string_view path,
                  std::filesystem::file_status* status, std::filesystem::path* found);

    std::filesystem::path root_;
    Folding folding_;
    std::unordered_map<NativeText, Listing> listings_; // folder -> its listing
    std::unordered_map<NativeText, Folder> folders_;   // base and parent parts -> folder
    NativeText key_;                                   // kept: no allocation a lookup
};

// "a\\b/c" -> parts {"a","b","c"}; empty parts dropped.
std::vector<std::string> SplitPluginPath(const std::string& path);
// `relative`, a plug-in path, joined part by part under `base` (no lookup).
std::filesystem::path JoinPluginPath(const std::filesystem::path& base,
                                     const std::string& relative);

} // namespace host
