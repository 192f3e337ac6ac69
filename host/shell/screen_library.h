// The library of a screen: found by the Plugin= name of its screen, loaded the way the game loads
// a menu plug-in (the two exports by name), entered and left through them, and closed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "framework/contract.h"
#include "framework/menu_screen.h"
#include "host/shell/shell_settings.h"

namespace host {

class ScreenLibrary {
public:
    ScreenLibrary() = default;
    ~ScreenLibrary(); // closes the library
    ScreenLibrary(const ScreenLibrary&) = delete;
    ScreenLibrary& operator=(const ScreenLibrary&) = delete;

    // Loads `path` and finds InitMenuCode and ExitMenuCode. 1 when done; 0 with a message (the
    // library is then closed again).
    [[nodiscard]] int Open(const std::filesystem::path& path, std::string* error);
    // The plug-in's InitMenuCode and ExitMenuCode, with their results.
    int32_t Init(AppShell* shell, MenuScreen** screen) const { return init_(shell, screen); }
    int32_t Exit() const { return exit_(); }
    const std::filesystem::path& Path() const { return path_; }

private:
    using InitMenuCodeFn = int32_t (*)(AppShell*, MenuScreen**);
    using ExitMenuCodeFn = int32_t (*)();
    void* library_ = nullptr;
    InitMenuCodeFn init_ = nullptr;
    ExitMenuCodeFn exit_ = nullptr;
    std::filesystem::path path_;
};

// Finds every screen's library (into ScreenConfig::library, absolute) and checks that its menu
// document is a file: a --plugin file first, then, for a plain name, "<name>.so" / "<name>.dll"
// in each plug-in folder and its "<name>" folder; a name with a folder or an extension is taken
// against the game folder, then as it is. A --plugin for a name no screen uses is refused too.
// 1 when every screen has both; 0 with a message naming the menuhost.ini line and what to do.
[[nodiscard]] int ResolveScreenLibraries(const ShellOptions& options,
                                         std::vector<ScreenConfig>* screens, std::string* error);

} // namespace host
