// Scratch copies of a game folder, so that a session never changes the folder it was given.
#include <chrono>
#include <filesystem>
#include <string>

#include "host/session.h"

namespace host {

namespace fs = std::filesystem;

fs::path MakeScratchCopy(const fs::path& from, const fs::path& parent, std::string* error) {
    std::error_code ec;
    if (!fs::is_directory(from, ec)) {
        *error = "the game folder " + from.string() +
                 (fs::exists(from, ec) ? " is not a folder" : ": no such folder") +
                 "; give a game folder with --data or --copy-of";
        return fs::path();
    }
    fs::create_directories(parent, ec);
    const auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path target =
            parent / Format("menuhost-%lld-%d", static_cast<long long>(stamp), attempt);
        if (fs::create_directory(target, ec)) {
            // Entry by entry: copying a folder onto an existing one is refused on Windows.
            for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
                fs::copy(it->path(), target / it->path().filename(), fs::copy_options::recursive,
                         ec);
                if (ec) {
                    break;
                }
            }
            if (ec) {
                *error = "could not copy " + from.string() + " to " + target.string() + ": " +
                         ec.message();
                fs::remove_all(target, ec); // no half-made copy is left behind
                return fs::path();
            }
            return target;
        }
    }
    *error = "could not make a scratch folder under " + parent.string() + ": " + ec.message();
    return fs::path();
}

} // namespace host
