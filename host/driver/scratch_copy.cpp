#include "host/driver/scratch_copy.h"

#include <chrono>
#include <system_error>

#include "host/ledger/bounded_text.h"

namespace host {

namespace fs = std::filesystem;

namespace {

// Copies the folder `from` into the new folder `to`, entry by entry: folders and regular files
// (links followed); anything else (a FIFO, a device, a socket) is never opened, only named in
// `skipped`. False with `ec` set when a copy fails.
bool CopyGameFolder(const fs::path& from, const fs::path& to, std::vector<std::string>* skipped,
                    std::error_code& ec) {
    for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path target = to / fs::relative(it->path(), from, ec);
        if (ec) {
            return false;
        }
        if (it->is_directory(ec)) {
            fs::create_directory(target, ec);
        } else if (it->is_regular_file(ec)) {
            fs::copy_file(it->path(), target, ec);
        } else if (skipped != nullptr) {
            skipped->push_back(it->path().string() +
                               ": not a regular file (a FIFO, device or socket); not copied");
        }
        if (ec) {
            return false;
        }
    }
    return !ec;
}

} // namespace

fs::path MakeScratchCopy(const fs::path& from, const fs::path& parent, std::string* error,
                         std::vector<std::string>* skipped) {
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
            if (!CopyGameFolder(from, target, skipped, ec)) {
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

std::string InTermsOfSource(std::string text, const fs::path& copy, const fs::path& source) {
    // The copy is spelled as the messages spell paths: natively, and with forward slashes.
    for (const std::string& spelled : {copy.string(), copy.generic_string()}) {
        if (spelled.empty()) {
            continue;
        }
        const std::string by = spelled == copy.string() ? source.string() : source.generic_string();
        for (size_t at = text.find(spelled); at != std::string::npos;
             at = text.find(spelled, at + by.size())) {
            text.replace(at, spelled.size(), by);
        }
    }
    return text;
}

} // namespace host
