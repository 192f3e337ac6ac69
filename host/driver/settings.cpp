/*
 * Reads a game folder's menuhost.ini into `settings`, checking each section and entry as it is
 * read and stopping at the first mistake with a message that names the file and, mostly, the line.
 * Once the sections are read, it fills in a start screen when none was given, then checks that
 * every result target and the start screen name a known screen (results may also name exit, fly or
 * stay). It returns 1 when the settings are complete and 0 with the message otherwise; on 0,
 * `settings` may already hold values from the entries read before the mistake.
 */
#include "host/driver/settings.h"

#include <system_error>

#include "host/ini/ini_loader.h"
#include "host/ledger/bounded_text.h"
#include "host/shell/path_resolver.h"
#include "host/shell/typed_text.h"

namespace host {

namespace fs = std::filesystem;

// `settings` and `error` are written through without a null check. Known section names are
// compared after lowering, but the "Screen " prefix is tested on the name as written.
int ReadGameSettings(const fs::path& gameDir, ShellSettings* settings, std::string* error) {
    std::error_code ec;
    if (!fs::is_directory(gameDir, ec)) {
        *error = "the game folder " + gameDir.string() +
                 (fs::exists(gameDir, ec) ? " is not a folder" : ": no such folder");
        return 0;
    }
    const std::string path = JoinPluginPath(gameDir, "menuhost.ini").string();
    IniFile file;
    const IniResult r = ParseIniFile(path.c_str(), &file);
    // A missing file gets a hint about what a game folder needs; any other parse failure passes
    // the parser's own message on unchanged.
    if (!r.ok) {
        *error = r.notFound ? path + ": not found; a game folder needs its menuhost.ini (see "
                                     "sample-game/menuhost.ini)"
                            : r.message;
        return 0;
    }
    for (const IniSection& s : file.sections) {
        const std::string name = Lower(s.name);
        if (name == "display") {
            for (const IniEntry& e : s.entries) {
                int32_t value = 0;
                const std::string key = Lower(e.name);
                // Width and Height are the only keys taken, each from 1 to 16384; Width=0, for
                // example, fails here. A repeated key overwrites the earlier value.
                if ((key != "width" && key != "height") || !ParseInt(e.text, &value) || value < 1 ||
                    value > 16384) {
                    *error = Format("%s:%d: [Display] takes Width and Height from 1 to 16384",
                                    path.c_str(), e.line);
                    return 0;
                }
                (key == "width" ? settings->width : settings->height) = value;
            }
        } else if (name == "system") {
            for (const IniEntry& e : s.entries) {
                int32_t value = 0;
                // CodePage is the only key taken; a value that is negative or not an integer
                // fails.
                if (Lower(e.name) != "codepage" || !ParseInt(e.text, &value) || value < 0) {
                    *error = Format("%s:%d: [System] takes CodePage=0 (single-byte), 932, 936, "
                                    "949 or 950",
                                    path.c_str(), e.line);
                    return 0;
                }
                settings->codePage = value;
            }
        } else if (name == "folders") {
            for (const IniEntry& e : s.entries) {
                const std::string key = Lower(e.name);
                // An unknown key maps to nullptr, so it fails on the next line, as does an empty
                // value; a repeated key keeps the last one.
                std::string* target = key == "options"    ? &settings->optionsFile
                                      : key == "roster"   ? &settings->rosterFile
                                      : key == "pilots"   ? &settings->pilotFolder
                                      : key == "missions" ? &settings->missionFolder
                                      : key == "text"     ? &settings->textFolder
                                                          : nullptr;
                if (target == nullptr || e.text.empty()) {
                    *error = Format("%s:%d: [Folders] takes Options, Roster, Pilots, Missions "
                                    "and Text, each a path inside the game folder",
                                    path.c_str(), e.line);
                    return 0;
                }
                *target = e.text;
            }
        } else if (name == "start") {
            // Only the Screen entry is looked up; any other entry in [Start] is never looked at.
            const IniEntry* e = s.Find("Screen");
            if (e != nullptr) {
                settings->startScreen = e->text;
            }
        } else if (StartsWith(s.name, "Screen ")) {
            ScreenConfig screen;
            // Drops "Screen " and then any further leading spaces, so "Screen   main" gives
            // "main"; trailing spaces stay in the name.
            screen.name = s.name.substr(7);
            while (!screen.name.empty() && screen.name.front() == ' ') {
                screen.name.erase(0, 1);
            }
            for (const IniEntry& e : s.entries) {
                const std::string key = Lower(e.name);
                if (key == "plugin") {
                    screen.plugin = e.text;
                    screen.pluginLine = e.line;
                } else if (key == "menu") {
                    screen.menu = e.text;
                    screen.menuLine = e.line;
                } else if (StartsWith(e.name, "On ")) {
                    int32_t kind = 0;
                    int32_t value = 0;
                    // "On 3,1" gives "3,1", read as kind 3 and value 1. The same pair given twice
                    // keeps the later target.
                    const std::string pair(e.name.substr(3));
                    const size_t comma = pair.find(',');
                    if (comma == std::string::npos || !ParseInt(pair.substr(0, comma), &kind) ||
                        !ParseInt(pair.substr(comma + 1), &value) || e.text.empty()) {
                        *error = Format("%s:%d: a result entry reads \"On <kind>,<value>=<screen "
                                        "or exit, fly, stay>\"",
                                        path.c_str(), e.line);
                        return 0;
                    }
                    screen.results[{kind, value}] = e.text;
                } else {
                    *error = Format("%s:%d: [%s] takes Plugin, Menu and \"On <kind>,<value>\" "
                                    "entries, not %s",
                                    path.c_str(), e.line, s.name.c_str(), e.name.c_str());
                    return 0;
                }
            }
            // Checked only after all of the section's entries, so the message points at the
            // section's own line.
            if (screen.name.empty() || screen.plugin.empty() || screen.menu.empty()) {
                *error = Format("%s:%d: [%s] needs a name, Plugin= and Menu=", path.c_str(), s.line,
                                s.name.c_str());
                return 0;
            }
            // Screens stay in file order, which makes the first section the default start screen.
            settings->screens.push_back(screen);
        } else {
            *error = Format("%s:%d: unknown section [%s]; menuhost.ini has [Display], "
                            "[System], [Folders], [Start] and [Screen <name>] sections",
                            path.c_str(), s.line, s.name.c_str());
            return 0;
        }
    }
    if (settings->screens.empty()) {
        *error = path + ": no [Screen <name>] section; the shell has nothing to show";
        return 0;
    }
    if (settings->startScreen.empty()) {
        settings->startScreen = settings->screens.front().name;
    }
    for (const ScreenConfig& s : settings->screens) {
        for (const auto& result : s.results) {
            const std::string target = Lower(result.second);
            // The three keywords match in any letter case, while a screen name is looked up as
            // written.
            if (target != "exit" && target != "fly" && target != "stay" &&
                settings->FindScreen(result.second) == nullptr) {
                *error = Format("%s: screen %s sends result (%d, %d) to %s, which is neither a "
                                "screen nor exit, fly or stay",
                                path.c_str(), s.name.c_str(), result.first.first,
                                result.first.second, result.second.c_str());
                return 0;
            }
        }
    }
    // Runs after the default is filled in, so with no [Start] entry this always passes, since the
    // screen list is not empty by now.
    if (settings->FindScreen(settings->startScreen) == nullptr) {
        *error =
            path + ": [Start] Screen=" + settings->startScreen + " names no [Screen ...] section";
        return 0;
    }
    return 1;
}

} // namespace host
