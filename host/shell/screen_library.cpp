/*
 * Finds, checks and loads the plug-in libraries the screens name. ResolveScreenLibraries first
 * refuses any --plugin entry that no screen uses. Then, for each screen, it asks FindLibrary for
 * the first regular file among its candidates, stores that path as absolute, and checks that the
 * screen's menu document is a regular file. ScreenLibrary::Open later loads a stored path and
 * looks up its two exports, and the destructor closes what Open kept.
 */
#include "host/shell/screen_library.h"

#include <system_error>
#include <vector>

#include "host/ledger/bounded_text.h"
#include "host/shell/path_resolver.h"
#include "platform/platform.h"

namespace host {

namespace fs = std::filesystem;

namespace {

#if defined(_WIN32)
constexpr const char* kLibrarySuffix = ".dll";
#else
constexpr const char* kLibrarySuffix = ".so";
#endif

// The library a screen's Plugin= names; empty when none is found (`looked` lists where).
fs::path FindLibrary(const ShellOptions& options, const std::string& plugin, std::string* looked) {
    std::error_code ec;
    auto it = options.pluginFiles.find(plugin);
    std::vector<fs::path> candidates;
    if (it != options.pluginFiles.end()) {
        candidates.push_back(it->second);
    }
    // A name with a folder or an extension is treated as a path: first under the game folder with
    // plug-in separators, then as written, which is relative to the current directory.
    if (plugin.find('/') != std::string::npos || plugin.find('\\') != std::string::npos ||
        fs::path(plugin).has_extension()) {
        candidates.push_back(JoinPluginPath(options.gameDir, plugin));
        candidates.push_back(fs::path(plugin));
    } else {
        // For plain name "menu" and folder d, the candidates are d/menu.so and then d/menu/menu.so
        // (.dll on Windows), folder by folder in the given order.
        for (const fs::path& dir : options.pluginDirs) {
            candidates.push_back(dir / (plugin + kLibrarySuffix));
            candidates.push_back(dir / plugin / (plugin + kLibrarySuffix));
        }
    }
    // The first candidate that is a regular file wins; `ec` absorbs status errors, so a candidate
    // that cannot be examined counts as absent.
    for (const fs::path& p : candidates) {
        if (fs::is_regular_file(p, ec)) {
            return p;
        }
        // A library given on the command line is the one meant; never fall back to another.
        if (it != options.pluginFiles.end()) {
            return fs::path();
        }
        *looked += (looked->empty() ? "" : ", ") + p.string();
    }
    return fs::path();
}

} // namespace

ScreenLibrary::~ScreenLibrary() {
    if (library_ != nullptr) {
        platform::LibraryClose(library_);
    }
}

int ScreenLibrary::Open(const fs::path& path, std::string* error) {
    // `path_` keeps the path even when loading fails.
    path_ = path;
    library_ = platform::LibraryOpen(path.string().c_str());
    if (library_ == nullptr) {
        *error = "could not load " + path.string() + ": " + platform::LibraryError();
        return 0;
    }
    init_ = reinterpret_cast<InitMenuCodeFn>(platform::LibrarySymbol(library_, "InitMenuCode"));
    exit_ = reinterpret_cast<ExitMenuCodeFn>(platform::LibrarySymbol(library_, "ExitMenuCode"));
    // Both exports must be present; the handle is closed and cleared here so the destructor does
    // not close it a second time.
    if (init_ == nullptr || exit_ == nullptr) {
        *error = path.string() + " does not export InitMenuCode and ExitMenuCode by name";
        platform::LibraryClose(library_);
        library_ = nullptr;
        return 0;
    }
    return 1;
}

int ResolveScreenLibraries(const ShellOptions& options, std::vector<ScreenConfig>* screens,
                           std::string* error) {
    // This path only names the file in error messages; it is never opened here.
    const std::string settings = JoinPluginPath(options.gameDir, "menuhost.ini").string();
    // Every --plugin name is checked before any lookup, so a misspelt name fails early; `plugins`
    // lists each screen's name, repeats included.
    for (const auto& [name, file] : options.pluginFiles) {
        bool used = false;
        std::string plugins;
        for (const ScreenConfig& s : *screens) {
            used = used || s.plugin == name;
            plugins += (plugins.empty() ? "" : ", ") + s.plugin;
        }
        if (!used) {
            *error = "--plugin " + name + "=" + file.string() +
                     ": no screen of the game folder's menuhost.ini uses a plug-in named " + name +
                     "; its plug-ins are " + plugins;
            return 0;
        }
    }
    std::error_code ec;
    for (ScreenConfig& s : *screens) {
        std::string looked;
        const fs::path library = FindLibrary(options, s.plugin, &looked);
        if (library.empty()) {
            const auto given = options.pluginFiles.find(s.plugin);
            *error = given != options.pluginFiles.end()
                         ? "--plugin " + s.plugin + "=" + given->second.string() +
                               ": no such file; give the path of a built library"
                         : Format("%s:%d: screen %s: Plugin=%s is not built or not found "
                                  "(looked for %s); build it or pass --plugin %s=FILE",
                                  settings.c_str(), s.pluginLine, s.name.c_str(), s.plugin.c_str(),
                                  looked.c_str(), s.plugin.c_str());
            return 0;
        }
        // The absolute path is taken against the current directory, and lexically_normal drops "."
        // and ".." by text alone, without following links.
        s.library = fs::absolute(library, ec).lexically_normal();
        const std::string menu = JoinPluginPath(options.gameDir, s.menu).string();
        if (!fs::is_regular_file(menu, ec)) {
            *error =
                Format("%s:%d: screen %s: Menu=%s: %s %s; fix the line or add the file",
                       settings.c_str(), s.menuLine, s.name.c_str(), s.menu.c_str(), menu.c_str(),
                       fs::exists(menu, ec) ? "is not a file" : "does not exist");
            return 0;
        }
    }
    return 1;
}

} // namespace host
