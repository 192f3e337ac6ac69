/*
 * Runs one menuhost session against a game folder. Open reads menuhost.ini, binds the host's
 * services under their tags and loads the options and roster documents; LoadScreen finds a
 * screen's plug-in library, builds its menu and calls InitMenuCode. Text steps then drive the
 * session: RunStream reads lines, RunStep splits each one and sends input events, commands or
 * updates to the plug-in's screen, and FollowResults maps what the menu posted to another screen,
 * exit, fly or stay. LeaveScreen calls ExitMenuCode and checks every service for unbalanced calls
 * before the library closes. Finish turns bad input, breaches, shell errors and failed
 * expectations into the exit status.
 */
#include "host/session.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "framework/binding.h"
#include "platform/platform.h"

namespace host {

namespace fs = std::filesystem;

using InitMenuCodeFn = int32_t (*)(AppShell*, MenuScreen**);
using ExitMenuCodeFn = int32_t (*)();

#if defined(_WIN32)
// Appended to a bare plug-in name by FindPlugin, in both places it looks inside each plug-in
// folder.
constexpr const char* kLibrarySuffix = ".dll";
#else
constexpr const char* kLibrarySuffix = ".so";
#endif

// One loaded plug-in library and its two entry points, owned through plugin_ only while a screen
// is loaded. name is the Plugin= text from menuhost.ini and path the file FindPlugin found;
// LeaveScreen reads the path's stem to name the plug-in in breaches.
struct Session::Plugin {
    void* library = nullptr;
    InitMenuCodeFn init = nullptr;
    ExitMenuCodeFn exit = nullptr;
    std::string name;
    fs::path path;
};

namespace {

// Base 0 lets "0x400" read as 1024 and "010" as 8. Trailing text such as "12a" or "12 " is
// refused, and so is any value outside the int32_t range.
bool ParseInt(const std::string& text, int32_t* out) {
    // Without this check an empty text would pass: strtol leaves end at the terminator and yields
    // 0.
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 0);
    if (end == nullptr || *end != '\0' || value < INT32_MIN || value > INT32_MAX) {
        return false;
    }
    *out = static_cast<int32_t>(value);
    return true;
}

// Each char is cast to unsigned char before tolower, because passing a negative char value to
// tolower is undefined.
std::string Lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Case-insensitive prefix test. A text shorter than the prefix compares whole, so "Scr" against
// "Screen " is false.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return Lower(text.substr(0, prefix.size())) == Lower(prefix);
}

// Binary mode keeps CR bytes, so the crlf expectation sees the file exactly as it is on disk. When
// the file cannot be opened, *ok is false and the result is empty.
std::string ReadAll(const fs::path& path, bool* ok) {
    std::ifstream in(path, std::ios::binary);
    *ok = static_cast<bool>(in);
    std::ostringstream data;
    if (*ok) {
        data << in.rdbuf();
    }
    return data.str();
}

} // namespace

// Splits a step line into words at spaces, tabs and CRs. A '#' at the start of a word ends the
// line, while a '#' inside a word is kept. A double-quoted word may hold spaces and loses its
// quotes. For example, select 6 2 "Red Team" # note gives select, 6, 2 and Red Team. An empty pair
// of quotes gives an empty word.
std::vector<std::string> SplitStep(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) {
            ++i;
        }
        if (i >= line.size() || line[i] == '#') {
            break;
        }
        std::string word;
        if (line[i] == '"') {
            ++i;
            while (i < line.size() && line[i] != '"') {
                word += line[i++];
            }
            // Steps over the closing quote. When the quote is never closed, i moves past the end
            // and the word takes the rest of the line.
            ++i;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                word += line[i++];
            }
        }
        words.push_back(word);
    }
    return words;
}

// Copies the entries of from into a new folder under parent. The folder is named from the current
// time in milliseconds plus an attempt number, for example session-<stamp>-0, then -1 when that
// name already exists, up to 100 names. On failure it returns an empty path and sets *error.
fs::path MakeScratchCopy(const fs::path& from, const fs::path& parent, std::string* error) {
    std::error_code ec;
    if (!fs::is_directory(from, ec)) {
        *error = "the game folder " + from.string() +
                 " does not exist; pass one with --data "
                 "or --copy-of";
        return fs::path();
    }
    // This error code is not checked on its own. If parent cannot be made, each create_directory
    // below fails, and the last error code ends up in the final message.
    fs::create_directories(parent, ec);
    const auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path target =
            parent / Format("session-%lld-%d", static_cast<long long>(stamp), attempt);
        // create_directory returns false when the name already exists, so a folder left by an
        // earlier session with the same stamp moves the loop on to the next attempt.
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
                return fs::path();
            }
            return target;
        }
    }
    *error = "could not make a scratch folder under " + parent.string() + ": " + ec.message();
    return fs::path();
}

// Every service is given the journal so it can write its calls there. The constructor registers
// each service with the shell under a three-letter tag. The text service first points at
// gameDir/text; Open replaces it once [Folders] Text has been read. The roster and options
// documents are attached to their services here, before Open loads them.
Session::Session(SessionOptions options)
    : options_(std::move(options)), memory_(&journal_), files_(&journal_, options_.gameDir),
      display_(&journal_), manager_(&journal_, &memory_), optionsService_(&journal_, &memory_),
      shell_(&journal_), internal_(&shell_) {
    text_ = std::make_unique<HostText>(&journal_, options_.gameDir / "text");
    objects_ = std::make_unique<JournaledObjects>(&journal_, data_.Objects());
    terrains_ = std::make_unique<JournaledTerrains>(&journal_, data_.Terrains());
    missions_ = std::make_unique<JournaledMissions>(&journal_, data_.Missions());
    missions_->memory = &memory_;
    // Each cast selects the service interface that the tag is registered as.
    shell_.Register("DBG", static_cast<DebugService*>(&debug_));
    shell_.Register("MEM", static_cast<MemoryService*>(&memory_));
    shell_.Register("APP", static_cast<AppService*>(&app_));
    shell_.Register("DLL", static_cast<LibraryService*>(&libraries_));
    shell_.Register("FMG", static_cast<FileService*>(&files_));
    shell_.Register("RND", static_cast<RandomService*>(&random_));
    shell_.Register("DSP", static_cast<DisplayService*>(&display_));
    shell_.Register("MMG", static_cast<MenuManagerService*>(&manager_));
    shell_.Register("OPT", static_cast<OptionsService*>(&optionsService_));
    shell_.Register("TXT", static_cast<TextService*>(text_.get()));
    shell_.Register("OBJ", static_cast<ObjectService*>(objects_.get()));
    shell_.Register("TER", static_cast<TerrainService*>(terrains_.get()));
    shell_.Register("MSN", static_cast<MissionService*>(missions_.get()));
    // The roster and options services are given the document objects now; Open fills them later
    // through LoadDocument.
    manager_.roster.SetDocument(&rosterDoc_);
    optionsService_.options.SetDocument(&optionsDoc_);
}

// An unfinished session still leaves its screen, frees its documents and unbinds here. Because of
// the finished_ guard, a Finish called earlier is not repeated.
Session::~Session() {
    Finish();
}

// Builds a path inside the game folder from a relative path in plug-in form. Each part returned by
// SplitPluginPath is appended with /=, so the result uses this platform's separator.
std::string Session::Native(const std::string& relative) const {
    fs::path p = options_.gameDir;
    for (const std::string& part : SplitPluginPath(relative)) {
        p /= part;
    }
    return p.string();
}

// Returns 1 on success, or 0 with *error set. The order matters. The folder is checked first. A
// bound MEM service means another session already holds the process-wide binding. Then the shell
// is bound, settings are read, the text service and directories are set from [Folders], game data
// is loaded, and finally the options document is loaded with missing keys added (1) and the roster
// without (0).
int Session::Open(std::string* error) {
    std::error_code ec;
    if (!fs::is_directory(options_.gameDir, ec)) {
        *error = "the game folder " + options_.gameDir.string() + " does not exist";
        return 0;
    }
    if (Binding().MEM != nullptr) {
        *error = "another menuhost session is open in this process; finish it first";
        return 0;
    }
    // bound_ is set as soon as the shell is bound, so Finish unbinds even if a later step of Open
    // fails.
    BindShell(kHostTag, &internal_);
    bound_ = true;
    if (ReadSettings(error) == 0) {
        return 0;
    }
    // The text folder is known only after ReadSettings. Registering TXT again replaces the service
    // the constructor registered.
    text_ = std::make_unique<HostText>(&journal_, fs::path(Native(textFolder_)));
    shell_.Register("TXT", static_cast<TextService*>(text_.get()));
    manager_.pilotDirectory = Native(pilotFolder_);
    manager_.missionDirectory = Native(missionFolder_);

    const IniResult gameData = data_.Load(options_.gameDir.string().c_str());
    if (!gameData.ok) {
        *error = gameData.message;
        return 0;
    }
    // The mission directory from [Folders] is handed over only after data_.Load succeeds.
    data_.Missions()->SetMissionDirectory(manager_.missionDirectory);

    // Set by both loads, but only the options document's value is stored.
    bool complete = false;
    if (LoadDocument(optionsFile_, 1, &optionsDoc_, &complete, error) == 0) {
        return 0;
    }
    optionsService_.complete = complete;
    if (LoadDocument(rosterFile_, 0, &rosterDoc_, &complete, error) == 0) {
        return 0;
    }
    return 1;
}

// Returns 1 with *complete true when the document was loaded, or when it was missing and started
// empty. Any other failure returns 0 with the loader's message.
int Session::LoadDocument(const std::string& relative, int addMissing, ConfigDocument* doc,
                          bool* complete, std::string* error) {
    const std::string path = Native(relative);
    // The path must fit the fixed fileName buffer together with its terminator, so a length equal
    // to the buffer size is already refused.
    if (path.size() >= sizeof doc->fileName) {
        *error = path + ": the path is longer than a document's 259-byte file name; move the "
                        "game folder to a shorter path";
        return 0;
    }
    const IniResult r = LoadIniDocument(path.c_str(), addMissing, doc);
    if (r.ok) {
        *complete = true;
        return 1;
    }
    if (r.notFound) {
        // A document that does not exist yet starts empty and is created by its first save.
        if (InitEmptyIniDocument(doc, path.c_str(), addMissing) == 0) {
            *error = path + ": could not prepare an empty document";
            return 0;
        }
        journal_.Note(relative + " does not exist yet; it starts empty");
        *complete = true;
        return 1;
    }
    *error = r.message;
    return 0;
}

// Reads menuhost.ini. Section and key names are matched case-insensitively. Any unknown section or
// key, or any bad value, stops the read with file:line in *error. A repeated key keeps its last
// value. Cross-checks run after every section has been read, so a result entry may name a screen
// defined further down the file.
int Session::ReadSettings(std::string* error) {
    const std::string path = Native("menuhost.ini");
    IniFile file;
    const IniResult r = ParseIniFile(path.c_str(), &file);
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
                // The test covers keys other than Width and Height, values that do not parse and
                // values out of range. Because ParseInt uses base 0, Width=0x400 is accepted as
                // 1024.
                if ((key != "width" && key != "height") || !ParseInt(e.text, &value) || value < 1 ||
                    value > 16384) {
                    *error = Format("%s:%d: [Display] takes Width and Height from 1 to 16384",
                                    path.c_str(), e.line);
                    return 0;
                }
                (key == "width" ? display_.width : display_.height) = value;
            }
        } else if (name == "folders") {
            for (const IniEntry& e : s.entries) {
                const std::string key = Lower(e.name);
                std::string* target = key == "options"    ? &optionsFile_
                                      : key == "roster"   ? &rosterFile_
                                      : key == "pilots"   ? &pilotFolder_
                                      : key == "missions" ? &missionFolder_
                                      : key == "text"     ? &textFolder_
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
            // Only Screen is read from [Start]; any other entry there is ignored, not refused.
            const IniEntry* e = s.Find("Screen");
            if (e != nullptr) {
                startScreen_ = e->text;
            }
        } else if (StartsWith(s.name, "Screen ")) {
            ScreenConfig screen;
            screen.name = s.name.substr(7);
            while (!screen.name.empty() && screen.name.front() == ' ') {
                screen.name.erase(0, 1);
            }
            for (const IniEntry& e : s.entries) {
                const std::string key = Lower(e.name);
                if (key == "plugin") {
                    screen.plugin = e.text;
                } else if (key == "menu") {
                    screen.menu = e.text;
                } else if (StartsWith(e.name, "On ")) {
                    int32_t kind = 0;
                    int32_t value = 0;
                    // For the key On 2,5 the pair text is "2,5", which gives kind 2 and value 5. A
                    // key without a comma, such as On 2, is refused, and so is an empty target.
                    const std::string pair = e.name.substr(3);
                    const size_t comma = pair.find(',');
                    if (comma == std::string::npos || !ParseInt(pair.substr(0, comma), &kind) ||
                        !ParseInt(pair.substr(comma + 1), &value) || e.text.empty()) {
                        *error = Format("%s:%d: a result entry reads \"On <kind>,<value>=<screen "
                                        "or exit, fly, stay>\"",
                                        path.c_str(), e.line);
                        return 0;
                    }
                    // A repeated kind and value pair keeps the target given last.
                    screen.results[{kind, value}] = e.text;
                } else {
                    *error = Format("%s:%d: [%s] takes Plugin, Menu and \"On <kind>,<value>\" "
                                    "entries, not %s",
                                    path.c_str(), e.line, s.name.c_str(), e.name.c_str());
                    return 0;
                }
            }
            // s.line points the message at the section header, since the fault is a missing entry
            // rather than a bad one.
            if (screen.name.empty() || screen.plugin.empty() || screen.menu.empty()) {
                *error = Format("%s:%d: [%s] needs a name, Plugin= and Menu=", path.c_str(), s.line,
                                s.name.c_str());
                return 0;
            }
            screens_.push_back(screen);
        } else {
            *error = Format("%s:%d: unknown section [%s]; menuhost.ini has [Display], "
                            "[Folders], [Start] and [Screen <name>] sections",
                            path.c_str(), s.line, s.name.c_str());
            return 0;
        }
    }
    if (screens_.empty()) {
        *error = path + ": no [Screen <name>] section; the shell has nothing to show";
        return 0;
    }
    // With no [Start] Screen entry, the first screen section in the file is the start screen.
    if (startScreen_.empty()) {
        startScreen_ = screens_.front().name;
    }
    // Each result target must be one of the three words, compared case-insensitively, or the name
    // of a screen.
    for (const ScreenConfig& s : screens_) {
        for (const auto& result : s.results) {
            const std::string target = Lower(result.second);
            if (target != "exit" && target != "fly" && target != "stay" &&
                FindScreen(result.second) == nullptr) {
                *error = Format("%s: screen %s sends result (%d, %d) to %s, which is neither a "
                                "screen nor exit, fly or stay",
                                path.c_str(), s.name.c_str(), result.first.first,
                                result.first.second, result.second.c_str());
                return 0;
            }
        }
    }
    if (FindScreen(startScreen_) == nullptr) {
        *error = path + ": [Start] Screen=" + startScreen_ + " names no [Screen ...] section";
        return 0;
    }
    return 1;
}

// Case-insensitive lookup. If two sections differ only in case, the first one in the file wins.
const ScreenConfig* Session::FindScreen(const std::string& name) const {
    for (const ScreenConfig& s : screens_) {
        if (Lower(s.name) == Lower(name)) {
            return &s;
        }
    }
    return nullptr;
}

// Returns the first candidate that is a regular file, or an empty path; every candidate that is
// not a file is appended to *looked, separated by commas. An explicit file from pluginFiles is
// tried first. A name with a slash, backslash or extension is tried inside the game folder and
// then as given. A bare name such as radar, with folders A and B on Linux, is tried as A/radar.so,
// A/radar/radar.so, B/radar.so and B/radar/radar.so.
fs::path Session::FindPlugin(const std::string& plugin, std::string* looked) const {
    std::error_code ec;
    auto it = options_.pluginFiles.find(plugin);
    std::vector<fs::path> candidates;
    if (it != options_.pluginFiles.end()) {
        candidates.push_back(it->second);
    }
    if (plugin.find('/') != std::string::npos || plugin.find('\\') != std::string::npos ||
        fs::path(plugin).has_extension()) {
        candidates.push_back(fs::path(Native(plugin)));
        candidates.push_back(fs::path(plugin));
    } else {
        for (const fs::path& dir : options_.pluginDirs) {
            candidates.push_back(dir / (plugin + kLibrarySuffix));
            candidates.push_back(dir / plugin / (plugin + kLibrarySuffix));
        }
    }
    for (const fs::path& p : candidates) {
        if (fs::is_regular_file(p, ec)) {
            return p;
        }
        *looked += (looked->empty() ? "" : ", ") + p.string();
    }
    return fs::path();
}

// Output is flushed after each text, so the prompt and the journal lines show at once in an
// interactive run. With no stream, nothing is printed.
void Session::Say(const std::string& text) {
    if (options_.out != nullptr) {
        *options_.out << text;
        options_.out->flush();
    }
}

// Allocation activity from the memory service is added to the journal as one record before the
// journal's new lines are printed, so it appears in order with them.
void Session::ShowJournal() {
    const std::string activity = memory_.TakeActivity();
    if (!activity.empty()) {
        journal_.Record(activity);
    }
    for (const std::string& line : journal_.TakeNew()) {
        Say("  | " + line + "\n");
    }
}

// The screen name and the library are checked before the current screen is left, so an unknown
// name or a missing plug-in keeps the current screen running. Any failure after LeaveScreen leaves
// no screen loaded. Returns 1 even when InitMenuCode hands over no screen; the steps that need a
// screen then refuse to run.
int Session::LoadScreen(const std::string& requested, std::string* error) {
    const std::string name = requested.empty() ? startScreen_ : requested;
    const ScreenConfig* config = FindScreen(name);
    if (config == nullptr) {
        *error = "no screen named " + name + " in menuhost.ini";
        return 0;
    }
    std::string looked;
    const fs::path library = FindPlugin(config->plugin, &looked);
    if (library.empty()) {
        *error = "screen " + config->name + ": plug-in " + config->plugin +
                 " is not built or not found (looked for " + looked + ")";
        return 0;
    }
    LeaveScreen();

    // The menu file is read twice: as a plain IniFile, which gives the layout to Build, and as the
    // ConfigDocument menuDoc_, which HostMenu is given.
    const std::string menuPath = Native(config->menu);
    IniFile layout;
    IniResult r = ParseIniFile(menuPath.c_str(), &layout);
    if (!r.ok) {
        *error = r.message;
        return 0;
    }
    r = LoadIniDocument(menuPath.c_str(), 0, &menuDoc_);
    if (!r.ok) {
        *error = r.message;
        return 0;
    }
    menu_ = std::make_unique<HostMenu>(&journal_, &menuDoc_);
    if (menu_->Build(layout, error) == 0) {
        menu_.reset();
        DestroyIniDocument(&menuDoc_);
        return 0;
    }
    // MNU is registered before InitMenuCode, so the plug-in can reach its menu while it
    // initialises.
    shell_.Register("MNU", static_cast<MenuService*>(menu_.get()));

    auto plugin = std::make_unique<Plugin>();
    plugin->name = config->plugin;
    plugin->path = library;
    plugin->library = platform::LibraryOpen(library.string().c_str());
    // When the library does not open, the menu and its document are undone here.
    if (plugin->library == nullptr) {
        *error = "could not load " + library.string() + ": " + platform::LibraryError();
        menu_.reset();
        DestroyIniDocument(&menuDoc_);
        return 0;
    }
    plugin->init =
        reinterpret_cast<InitMenuCodeFn>(platform::LibrarySymbol(plugin->library, "InitMenuCode"));
    plugin->exit =
        reinterpret_cast<ExitMenuCodeFn>(platform::LibrarySymbol(plugin->library, "ExitMenuCode"));
    // Both entry points are required. The library is closed and the menu undone when either one is
    // missing.
    if (plugin->init == nullptr || plugin->exit == nullptr) {
        *error = library.string() + " does not export InitMenuCode and ExitMenuCode by name";
        platform::LibraryClose(plugin->library);
        menu_.reset();
        DestroyIniDocument(&menuDoc_);
        return 0;
    }
    // The name and plugin_ are set before InitMenuCode runs, so a screen whose init hands nothing
    // over is still left, and its library closed, by a later LeaveScreen.
    screenName_ = config->name;
    plugin_ = std::move(plugin);
    journal_.Note("screen " + screenName_ + ": " + plugin_->path.filename().string() + " with " +
                  config->menu);
    screen_ = nullptr;
    // handed starts as null, so a plug-in that never writes it counts as handing over no screen.
    MenuScreen* handed = nullptr;
    const int32_t result = plugin_->init(&shell_, &handed);
    screen_ = handed;
    // The value InitMenuCode returns is only journaled; only a missing screen counts as a breach.
    journal_.Record(Format("InitMenuCode -> %d%s", result,
                           handed != nullptr ? "" : ", and no screen was handed over"));
    if (handed == nullptr) {
        journal_.Breach("InitMenuCode of " + plugin_->name + " did not hand over a screen");
    }
    return 1;
}

// Does nothing when no plug-in is loaded. ExitMenuCode runs first. Then every service checks for
// calls the plug-in left unbalanced, and tagged memory still live is reported as breaches. Only
// after that is the library closed, and then the menu and its document are freed.
void Session::LeaveScreen() {
    if (plugin_ == nullptr) {
        return;
    }
    // The name is taken before plugin_ is reset; a library at .../radar.so gives radar.
    const std::string who = plugin_->path.stem().string();
    const int32_t result = plugin_->exit();
    journal_.Record(Format("ExitMenuCode -> %d", result));
    shell_.CheckBalanced(who);
    manager_.roster.CheckBalanced(who, "LockPilotRoster without UnlockPilotRoster");
    optionsService_.options.CheckBalanced(who, "GetOptions without ReleaseOptions or "
                                               "CommitOptions");
    files_.CheckBalanced(who);
    display_.CheckBalanced(who);
    text_->CheckBalanced(who);
    for (const std::string& tag : memory_.TagsWithLiveBlocks()) {
        for (const std::string& line : memory_.TakeUnreportedLive(tag)) {
            journal_.Breach(who + " left tagged memory after ExitMenuCode (" + tag + "): " + line);
        }
    }
    // The missions' client memory setting is cleared before the library is closed.
    data_.Missions()->SetClientMemory(nullptr, "");
    platform::LibraryClose(plugin_->library);
    plugin_.reset();
    screen_ = nullptr;
    // Unregisters MNU before menu_ is freed.
    shell_.Register("MNU", nullptr);
    menu_.reset();
    DestroyIniDocument(&menuDoc_);
    journal_.Note("screen " + screenName_ + " left");
    screenName_.clear();
}

// Writes the current pilot's file from the roster on disk and the options document. It returns 1
// after writing, or 0 when there is no roster, no matching pilot, a target that already exists, or
// a write that fails. The pilot ID comes from [CurrentPilot] PilotID, or "1" when that is missing.
int Session::WriteCurrentPilotFile() {
    const fs::path rosterPath = files_.Resolve(rosterFile_.c_str());
    IniFile roster;
    if (rosterPath.empty() || !ParseIniFile(rosterPath.string().c_str(), &roster).ok) {
        return 0;
    }
    const IniSection* current = roster.Find("CurrentPilot");
    const IniEntry* id = current != nullptr ? current->Find("PilotID") : nullptr;
    const std::string wanted = id != nullptr ? id->text : "1";
    // Sections are scanned as Pilot001, Pilot002 and onward, and the scan stops at the first
    // missing number. So with PilotID=3 and no [Pilot002], a [Pilot003] section is never reached.
    for (int n = 1;; ++n) {
        const IniSection* s = roster.Find(Format("Pilot%03d", n).c_str());
        if (s == nullptr) {
            return 0;
        }
        const IniEntry* pid = s->Find("PilotID");
        const IniEntry* file = s->Find("Filename");
        if (pid == nullptr || pid->text != wanted || file == nullptr || file->text.empty()) {
            continue;
        }
        std::string name = file->text;
        // A Filename without an extension gets .plt, so Ace is written as Ace.plt.
        if (!fs::path(name).has_extension()) {
            name += ".plt";
        }
        const fs::path target = files_.ResolveForWrite(pilotFolder_ + "\\" + name);
        std::error_code ec;
        // An existing pilot file is never overwritten.
        if (target.empty() || fs::exists(target, ec)) {
            return 0;
        }
        static PilotRecord record;
        // The record is zeroed before each write, so name bytes from an earlier pilot do not reach
        // this file.
        std::memset(&record, 0, sizeof record);
        auto put = [&](char* field, const char* key) {
            ConfigValue* v = optionsDoc_.Find("Pilot", key);
            const std::string text = v != nullptr ? Bounded(v->text, 259) : std::string();
            // snprintf always terminates the field; text longer than kNameSize minus one bytes is
            // cut.
            std::snprintf(field, PilotRecord::kNameSize, "%s", text.c_str());
        };
        put(record.callsign, "Callsign");
        put(record.service, "Service");
        put(record.lastName, "LastName");
        put(record.firstName, "FirstName");
        // The record is written to Ace.plt.tmp and renamed afterwards, so a failed write leaves no
        // partial file at the target.
        const fs::path temp = target.string() + ".tmp";
        {
            std::ofstream out(temp, std::ios::binary);
            out.write(reinterpret_cast<const char*>(&record), sizeof record);
            out.close();
            if (!out) {
                fs::remove(temp, ec);
                journal_.Error("could not write the pilot file " + target.string());
                return 0;
            }
        }
        fs::rename(temp, target, ec);
        if (ec) {
            fs::remove(temp, ec);
            journal_.Error("could not write the pilot file " + target.string());
            return 0;
        }
        journal_.Note("the shell wrote the pilot file " + pilotFolder_ + "\\" + name + " for " +
                      s->name);
        return 1;
    }
}

// Returns 0 without calling anything when no screen is loaded. flags is narrowed to uint8_t, so
// 257 reaches the plug-in as 1 while the journal shows 257.
int Session::SendEvent(int32_t kind, int32_t code, int32_t flags) {
    if (screen_ == nullptr) {
        return 0;
    }
    InputEvent event{};
    event.kind = kind;
    event.code = code;
    event.flags = static_cast<uint8_t>(flags);
    const int32_t result = screen_->HandleInput(&event);
    journal_.Record(
        Format("HandleInput(kind %d, code %d, flags %d) -> %d", kind, code, flags, result));
    return result;
}

// Copies the results posted since index firstNew into lastPosted_, where expectations read them. A
// result with no entry, or one mapped to stay, is passed over. The first result mapped to exit,
// fly or a screen acts, and any results after it are ignored.
void Session::FollowResults(size_t firstNew) {
    if (menu_ == nullptr) {
        return;
    }
    // firstNew must not exceed posted.size(). RunStep passes the size it took before the step, and
    // only when the menu is still the same one.
    lastPosted_.assign(menu_->posted.begin() + static_cast<std::ptrdiff_t>(firstNew),
                       menu_->posted.end());
    const ScreenConfig* config = FindScreen(screenName_);
    if (config == nullptr) {
        return;
    }
    for (const auto& result : lastPosted_) {
        auto it = config->results.find(result);
        if (it == config->results.end()) {
            journal_.Note(Format("result (%d, %d): menuhost.ini gives this screen nothing to do "
                                 "for it; staying",
                                 result.first, result.second));
            continue;
        }
        const std::string target = Lower(it->second);
        if (target == "stay") {
            continue;
        }
        if (target == "exit") {
            journal_.Note(
                Format("result (%d, %d): leaving the screen", result.first, result.second));
            LeaveScreen();
            return;
        }
        if (target == "fly") {
            // The mission is described before the screen is left, and the pilot file is written
            // after the plug-in's library is closed.
            journal_.Note(Format("result (%d, %d): the game would fly now: %s", result.first,
                                 result.second,
                                 data_.Missions()->DescribeCurrentMission().c_str()));
            LeaveScreen();
            WriteCurrentPilotFile();
            return;
        }
        std::string error;
        journal_.Note(Format("result (%d, %d): going to screen %s", result.first, result.second,
                             it->second.c_str()));
        // LoadScreen may clear screenName_ by leaving the screen. When it fails before leaving,
        // for example on an unknown name, the note adds "; staying on Main"; when no screen is
        // left, it adds nothing.
        const std::string from = screenName_;
        if (LoadScreen(it->second, &error) == 0) {
            journal_.Note(error + (screenName_.empty() ? "" : "; staying on " + from));
        }
        return;
    }
}

// A text view of the session. With no screen loaded it lists the screens that can be loaded.
// Otherwise it shows the title and page, the labels, the buttons, each sub-menu with its controls
// and list rows, and the mission state.
std::string Session::RenderView() {
    std::ostringstream v;
    if (menu_ == nullptr) {
        v << "== no screen loaded (load <screen>; screens:";
        for (const ScreenConfig& s : screens_) {
            v << " " << s.name;
        }
        v << ")\n";
        return v.str();
    }
    v << "== " << screenName_ << " (" << plugin_->path.filename().string() << ")";
    if (!menu_->title.empty()) {
        v << "  \"" << menu_->title << "\"";
    }
    v << "  page " << menu_->currentPage << "\n";
    for (const auto& label : display_.labels) {
        v << "   label " << Quote(label->text.c_str(), 1024) << " at " << label->description.x
          << "," << label->description.y << (label->visible ? "" : " (hidden)") << "\n";
    }
    v << "   buttons:";
    for (const auto& b : menu_->buttons) {
        v << " [" << b->id << (b->kind == kKindStartControl ? " start" : "") << " " << b->caption
          << (b->enabled ? "" : " (disabled)") << (b->visible ? "" : " (hidden)") << "]";
    }
    v << "\n";
    for (const auto& page : menu_->pages) {
        v << "   sub-menu " << page->id << " \"" << page->caption << "\" page " << page->pageIndex
          << (page->pageIndex == menu_->currentPage ? " (shown)" : "")
          << (page->visible ? " visible" : " hidden") << "\n";
        for (const auto& c : page->controls) {
            v << "     " << (c->kind == kKindList ? "list " : "text ") << c->id << " \""
              << c->caption << "\"" << (c->enabled ? "" : " (disabled)")
              << (c->visible ? "" : " (hidden)");
            if (c->kind == kKindText) {
                v << ": " << Quote(c->text.c_str(), c->text.size() + 1) << "\n";
                continue;
            }
            v << ": " << c->items.size() << " row(s)";
            if (c->selected >= 0) {
                v << ", selected " << c->selected << " "
                  << Quote(c->items[static_cast<size_t>(c->selected)].text.c_str(), 1024);
            }
            v << "\n";
            // Long lists show the rows around the selection; the count says how many there are.
            constexpr size_t kShown = 12;
            size_t first = 0;
            if (c->items.size() > kShown && c->selected > static_cast<int32_t>(kShown / 2)) {
                first = std::min(static_cast<size_t>(c->selected) - kShown / 2,
                                 c->items.size() - kShown);
            }
            const size_t last = std::min(c->items.size(), first + kShown);
            if (first > 0) {
                v << "         ... " << first << " row(s) above\n";
            }
            for (size_t row = first; row < last; ++row) {
                v << "       " << (static_cast<int32_t>(row) == c->selected ? "> " : "  ") << row
                  << " " << c->items[row].text << "  (" << c->items[row].value << ")\n";
            }
            if (last < c->items.size()) {
                v << "         ... " << c->items.size() - last << " row(s) below\n";
            }
        }
    }
    v << "   mission control: "
      << (manager_.missionControlSelected ? Quote(manager_.missionControl.c_str())
                                          : std::string("none"))
      << "; mission: " << data_.Missions()->DescribeCurrentMission();
    if (menu_->missionObjectSet) {
        v << "; mission object " << menu_->missionObject;
    }
    v << "\n";
    return v.str();
}

// Lists the steps and expectations that RunStep and Expect accept.
std::string Session::HelpText() {
    return "steps:\n"
           "  load [SCREEN]                 leave the current screen and load SCREEN\n"
           "  leave                         ExitMenuCode, contract check, unload\n"
           "  press ID                      press control ID (input event kind 3)\n"
           "  key CODE [FLAGS]              key event kind 1 (key 1 = back)\n"
           "  event KIND CODE FLAGS [ID]    a raw input event, ID the active control\n"
           "  select SUB LIST ROW|\"TEXT\"    select a row of list LIST in sub-menu SUB\n"
           "  page N                        the shell shows page N, then Update\n"
           "  update | activate FLAG | command CODE\n"
           "  pilotfile                     the shell writes the current pilot's missing file\n"
           "  failalloc TAG|* N [on]        the N-th allocation under TAG (*: any plug-in) from\n"
           "                                now fails; \"on\": and every one after it\n"
           "  failio N [on]                 the N-th file operation from now fails (open, read,\n"
           "                                write, close, rename); \"on\": and every one after it\n"
           "  show | journal | help | quit\n"
           "expectations (a failure makes the exit status 1):\n"
           "  expect value FILE SECTION KEY TEXT     a key's text in the file on disk\n"
           "  expect novalue FILE SECTION KEY        the key is absent on disk\n"
           "  expect file PATH | expect nofile PATH\n"
           "  expect crlf FILE                       every line of FILE ends in CR LF\n"
           "  expect posted KIND VALUE | expect noposted   results of the last step\n"
           "  expect mission created                 the last step created a mission\n"
           "  expect screen NAME|none\n"
           "  expect enabled ID | expect disabled ID\n"
           "  expect selected SUB LIST ROW | expect rows SUB LIST N\n"
           "  expect text SUB INDEX TEXT\n"
           "  expect clean                           no breach or shell error so far\n"
           "  expect breach TEXT                     a breach mentioning TEXT happened\n";
}

// Counts the failure and records it in the journal. It returns kExitBreach, so RunStream sets that
// status but carries on with the next line.
int Session::Fail(const std::string& where, const std::string& what) {
    failedExpectations_++;
    journal_.Record("EXPECT FAILED " + where + ": " + what);
    return kExitBreach;
}

// Checks one expectation: a[0] is "expect" and a[1] names the check. Wrong usage sets badInput_
// and returns kExitBadInput; a check that does not hold goes through Fail. File checks read the
// file on disk through files_.Resolve, so they see what has been saved. Checks on controls need a
// loaded menu and fail without one.
int Session::Expect(const std::vector<std::string>& a, const std::string& where) {
    const size_t n = a.size();
    auto bad = [&](const char* usage) {
        Say(where + ": usage: " + usage + "\n");
        badInput_ = true;
        return kExitBadInput;
    };
    if (n < 2) {
        return bad("expect WHAT ... (see help)");
    }
    const std::string what = Lower(a[1]);
    if (what == "value" || what == "novalue") {
        if ((what == "value" && n != 6) || (what == "novalue" && n != 5)) {
            return bad("expect value FILE SECTION KEY TEXT | expect novalue FILE SECTION KEY");
        }
        const fs::path file = files_.Resolve(a[2].c_str());
        IniFile ini;
        const IniResult r = file.empty() ? IniResult{} : ParseIniFile(file.string().c_str(), &ini);
        if (!r.ok) {
            return Fail(where, a[2] + " cannot be read: " +
                                   (file.empty() ? std::string("no such file") : r.message));
        }
        const IniSection* s = ini.Find(a[3].c_str());
        const IniEntry* e = s != nullptr ? s->Find(a[4].c_str()) : nullptr;
        if (what == "novalue") {
            return e == nullptr ? kExitOk
                                : Fail(where, a[2] + " [" + a[3] + "] " + a[4] + " is \"" +
                                                  e->text + "\", expected no such key");
        }
        if (e == nullptr) {
            return Fail(where, a[2] + " has no key " + a[4] + " in section [" + a[3] + "]");
        }
        return e->text == a[5] ? kExitOk
                               : Fail(where, a[2] + " [" + a[3] + "] " + a[4] + " is \"" + e->text +
                                                 "\", expected \"" + a[5] + "\"");
    }
    if (what == "file" || what == "nofile") {
        if (n != 3) {
            return bad("expect file PATH | expect nofile PATH");
        }
        const bool exists = !files_.Resolve(a[2].c_str()).empty();
        if (exists == (what == "file")) {
            return kExitOk;
        }
        return Fail(where, a[2] + (exists ? " exists" : " does not exist"));
    }
    if (what == "crlf") {
        if (n != 3) {
            return bad("expect crlf FILE");
        }
        bool ok = false;
        const fs::path file = files_.Resolve(a[2].c_str());
        const std::string data = file.empty() ? std::string() : ReadAll(file, &ok);
        if (!ok) {
            return Fail(where, a[2] + " cannot be read");
        }
        // Every LF must follow a CR. For "a\r\nb\n", byte 4 is an LF after 'b', so the check fails
        // there. An LF at byte 0 fails as well.
        for (size_t i = 0; i < data.size(); ++i) {
            if (data[i] == '\n' && (i == 0 || data[i - 1] != '\r')) {
                return Fail(where, a[2] + Format(": byte %zu ends a line with LF alone", i));
            }
        }
        // The file must also end in a line end; an empty file fails.
        if (data.empty() || data.back() != '\n') {
            return Fail(where, a[2] + " is empty or its last line has no line end");
        }
        return kExitOk;
    }
    if (what == "posted" || what == "noposted") {
        int32_t kind = 0;
        int32_t value = 0;
        if (what == "noposted") {
            if (n != 2) {
                return bad("expect noposted");
            }
            // Only the first posted result is named in the failure.
            return lastPosted_.empty()
                       ? kExitOk
                       : Fail(where, Format("the last step posted (%d, %d)", lastPosted_[0].first,
                                            lastPosted_[0].second));
        }
        if (n != 4 || !ParseInt(a[2], &kind) || !ParseInt(a[3], &value)) {
            return bad("expect posted KIND VALUE");
        }
        // Passes when any result posted by the last step matches.
        for (const auto& p : lastPosted_) {
            if (p.first == kind && p.second == value) {
                return kExitOk;
            }
        }
        std::string got;
        for (const auto& p : lastPosted_) {
            got += Format(" (%d, %d)", p.first, p.second);
        }
        return Fail(where, Format("the last step did not post (%d, %d); it posted%s", kind, value,
                                  got.empty() ? " nothing" : got.c_str()));
    }
    if (what == "mission") {
        if (n != 3 || Lower(a[2]) != "created") {
            return bad("expect mission created");
        }
        // createdInStep_ was set at the end of the last step that ran through RunStep's main path.
        return createdInStep_ > 0 ? kExitOk : Fail(where, "the last step created no mission");
    }
    if (what == "screen") {
        if (n != 3) {
            return bad("expect screen NAME|none");
        }
        // Compared case-insensitively. "none" expects that no screen is loaded.
        const std::string want = Lower(a[2]) == "none" ? std::string() : Lower(a[2]);
        return Lower(screenName_) == want
                   ? kExitOk
                   : Fail(where, "the screen is " +
                                     (screenName_.empty() ? std::string("none") : screenName_));
    }
    if (what == "clean") {
        if (journal_.Breaches().empty() && journal_.Errors().empty()) {
            return kExitOk;
        }
        return Fail(where, Format("%zu breach(es) and %zu shell error(s) so far",
                                  journal_.Breaches().size(), journal_.Errors().size()));
    }
    if (what == "breach") {
        if (n != 3) {
            return bad("expect breach TEXT");
        }
        for (const std::string& b : journal_.Breaches()) {
            if (b.find(a[2]) != std::string::npos) {
                return kExitOk;
            }
        }
        return Fail(where, "no breach mentions \"" + a[2] + "\"");
    }
    // The checks after this point read controls of the loaded menu.
    if (menu_ == nullptr) {
        return Fail(where, "no screen is loaded");
    }
    if (what == "enabled" || what == "disabled") {
        int32_t id = 0;
        if (n != 3 || !ParseInt(a[2], &id)) {
            return bad("expect enabled ID | expect disabled ID");
        }
        HostControl* c = menu_->Button(id);
        if (c == nullptr) {
            return Fail(where, Format("the menu has no control %d", id));
        }
        return (c->enabled != 0) == (what == "enabled")
                   ? kExitOk
                   : Fail(where,
                          Format("control %d is %s", id, c->enabled ? "enabled" : "disabled"));
    }
    if (what == "selected" || what == "rows" || what == "text") {
        int32_t sub = 0;
        int32_t index = 0;
        int32_t number = 0;
        // For text, a[4] is the expected text; for selected and rows it must be a number.
        if (n != 5 || !ParseInt(a[2], &sub) || !ParseInt(a[3], &index) ||
            (what != "text" && !ParseInt(a[4], &number))) {
            return bad("expect selected SUB LIST ROW | expect rows SUB LIST N | expect text SUB "
                       "INDEX TEXT");
        }
        HostPage* page = menu_->SubMenu(sub);
        HostControl* c =
            page != nullptr ? page->Find(index, what == "text" ? kKindText : kKindList) : nullptr;
        if (c == nullptr) {
            return Fail(where, Format("sub-menu %d has no %s %d", sub,
                                      what == "text" ? "text" : "list", index));
        }
        if (what == "text") {
            return c->text == a[4] ? kExitOk
                                   : Fail(where, Format("text %d of sub-menu %d is \"%s\"", index,
                                                        sub, c->text.c_str()));
        }
        const int32_t actual = what == "rows" ? static_cast<int32_t>(c->items.size()) : c->selected;
        return actual == number
                   ? kExitOk
                   : Fail(where, Format("list %d of sub-menu %d has %s %d", index, sub,
                                        what == "rows" ? "rows:" : "selected row", actual));
    }
    return bad("expect value|novalue|file|nofile|crlf|posted|noposted|mission|screen|enabled|"
               "disabled|selected|rows|text|clean|breach ...");
}

// Runs one step line. expect, help, show and journal return before the line is echoed and before
// the snapshot below, so they do not clear lastPosted_ or change createdInStep_. That is how an
// expectation sees the results of the step before it. Every other step ends by following the
// posted results, printing the journal and, if asked, the view.
int Session::RunStep(const std::string& line, const std::string& where) {
    const std::vector<std::string> a = SplitStep(line);
    if (a.empty()) {
        return kExitOk;
    }
    const std::string step = Lower(a[0]);
    if (step == "expect") {
        const int r = Expect(a, where);
        ShowJournal();
        return r;
    }
    if (step == "help") {
        Say(HelpText());
        return kExitOk;
    }
    if (step == "show") {
        Say(RenderView());
        return kExitOk;
    }
    if (step == "journal") {
        for (const std::string& l : journal_.Lines()) {
            Say("  | " + l + "\n");
        }
        return kExitOk;
    }
    auto bad = [&](const std::string& message) {
        Say(where + ": " + message + "\n");
        badInput_ = true;
        return kExitBadInput;
    };
    auto number = [&](size_t i, int32_t* out) { return i < a.size() && ParseInt(a[i], out); };

    Say("-- " + line + "\n");
    // The posted count and the menu pointer are taken before the step, so the results can later be
    // followed only when the step kept the same menu.
    const size_t postedBefore = menu_ != nullptr ? menu_->posted.size() : 0;
    HostMenu* menuBefore = menu_.get();
    createdBefore_ = missions_->created;
    lastPosted_.clear();

    // Only these five steps run without a screen. Without a screen, an unknown word is reported as
    // unknown rather than as a missing screen.
    bool needsScreen = step != "load" && step != "leave" && step != "pilotfile" &&
                       step != "failalloc" && step != "failio";
    if (needsScreen && screen_ == nullptr) {
        if (step != "press" && step != "key" && step != "event" && step != "select" &&
            step != "page" && step != "update" && step != "activate" && step != "command") {
            return bad("unknown step \"" + a[0] + "\"; type help for the list");
        }
        return bad("no screen is loaded; start with: load [SCREEN]");
    }
    if (step == "load") {
        if (a.size() > 2) {
            return bad("usage: load [SCREEN]");
        }
        std::string error;
        if (LoadScreen(a.size() == 2 ? a[1] : std::string(), &error) == 0) {
            ShowJournal();
            return bad(error);
        }
    } else if (step == "leave") {
        // plugin_ is checked as well, so a screen whose InitMenuCode handed nothing over can still
        // be left.
        if (screen_ == nullptr && plugin_ == nullptr) {
            return bad("no screen is loaded");
        }
        LeaveScreen();
    } else if (step == "press") {
        int32_t id = 0;
        if (a.size() != 2 || !number(1, &id)) {
            return bad("usage: press ID");
        }
        HostControl* c = menu_->Button(id);
        if (c == nullptr) {
            return bad(Format("the menu has no button %d", id));
        }
        // The press is journaled instead of being sent. A button that is both disabled and hidden
        // is reported as disabled.
        if (!c->enabled || !c->visible) {
            journal_.Note(Format("control %d is %s; the shell ignores the press", id,
                                 c->enabled ? "hidden" : "disabled"));
        } else {
            // The pressed button becomes the active control before input event kind 3 with code 0
            // is sent.
            menu_->activeControl = id;
            SendEvent(3, 0, 0);
            // The button's page is shown, followed by Update, only if the event left a screen and
            // the same menu in place.
            if (c->showsPage >= 0 && screen_ != nullptr && menu_.get() == menuBefore) {
                menu_->currentPage = c->showsPage;
                journal_.Note(Format("button %d: the shell shows page %d", id, c->showsPage));
                screen_->Update();
                journal_.Record("Update");
            }
        }
    } else if (step == "key") {
        int32_t code = 0;
        // Without a second number, the key event carries flags 1.
        int32_t flags = 1;
        if (a.size() < 2 || a.size() > 3 || !number(1, &code) ||
            (a.size() == 3 && !number(2, &flags))) {
            return bad("usage: key CODE [FLAGS]");
        }
        SendEvent(1, code, flags);
    } else if (step == "event") {
        int32_t kind = 0;
        int32_t code = 0;
        int32_t flags = 0;
        int32_t active = 0;
        if (a.size() < 4 || a.size() > 5 || !number(1, &kind) || !number(2, &code) ||
            !number(3, &flags) || (a.size() == 5 && !number(4, &active))) {
            return bad("usage: event KIND CODE FLAGS [ACTIVE]");
        }
        if (a.size() == 5) {
            menu_->activeControl = active;
        }
        SendEvent(kind, code, flags);
    } else if (step == "select") {
        int32_t sub = 0;
        int32_t list = 0;
        if (a.size() != 4 || !number(1, &sub) || !number(2, &list)) {
            return bad("usage: select SUB LIST ROW|\"TEXT\"");
        }
        HostPage* page = menu_->SubMenu(sub);
        HostControl* c = page != nullptr ? page->Find(list, kKindList) : nullptr;
        if (c == nullptr) {
            return bad(Format("sub-menu %d has no list %d", sub, list));
        }
        // A word that parses as a number is a row index; any other word is matched exactly against
        // the row texts, first match wins. So select 6 2 17 picks row 17, and a row whose text is
        // "17" cannot be picked by its text.
        int32_t row = -1;
        if (!ParseInt(a[3], &row)) {
            row = -1;
            for (size_t i = 0; i < c->items.size(); ++i) {
                if (c->items[i].text == a[3]) {
                    row = static_cast<int32_t>(i);
                    break;
                }
            }
        }
        if (row < 0 || row >= static_cast<int32_t>(c->items.size())) {
            return bad("list " + std::to_string(list) + " of sub-menu " + std::to_string(sub) +
                       " has no row " + a[3] + Format(" (%zu rows)", c->items.size()));
        }
        if (!c->enabled) {
            journal_.Note("the list is disabled; the shell ignores the selection");
        } else {
            // The selection is stored before Command is sent, so the plug-in sees the new row when
            // it handles the command.
            c->selected = row;
            journal_.Note(Format("the player selects row %d of %s; the shell sends Command(%d)",
                                 row, c->name.c_str(), c->command));
            const int32_t r = screen_->Command(c->command);
            journal_.Record(Format("Command(%d) -> %d", c->command, r));
        }
    } else if (step == "page") {
        int32_t index = 0;
        if (a.size() != 2 || !number(1, &index)) {
            return bad("usage: page N");
        }
        // The shell sets the page itself and then calls Update, as a button with showsPage does.
        menu_->currentPage = index;
        journal_.Note(Format("the shell shows page %d", index));
        screen_->Update();
        journal_.Record("Update");
    } else if (step == "update") {
        screen_->Update();
        journal_.Record("Update");
    } else if (step == "activate" || step == "command") {
        int32_t value = 0;
        if (a.size() != 2 || !number(1, &value)) {
            return bad("usage: " + step + (step == "activate" ? " FLAG" : " CODE"));
        }
        const int32_t r = step == "activate" ? screen_->Activate(value) : screen_->Command(value);
        journal_.Record(
            Format("%s(%d) -> %d", step == "activate" ? "Activate" : "Command", value, r));
    } else if (step == "failalloc") {
        int32_t nth = 0;
        // The fourth word must be "on" when present; anything else is bad input. N = 0 turns
        // injection off.
        const bool persistent = a.size() == 4 && Lower(a[3]) == "on";
        if (a.size() < 3 || a.size() > 4 || (a.size() == 4 && !persistent) || !number(2, &nth) ||
            nth < 0 || a[1].empty()) {
            return bad("usage: failalloc TAG|* N [on] (N = 0 switches it off)");
        }
        memory_.FailAllocation(TagText(a[1].c_str()), static_cast<size_t>(nth), persistent);
        journal_.Note(nth == 0
                          ? "no allocation failure is injected"
                          : Format("allocation %d under %s from now on fails%s", nth, a[1].c_str(),
                                   persistent ? ", and every one after it" : ""));
    } else if (step == "failio") {
        int32_t nth = 0;
        const bool persistent = a.size() == 3 && Lower(a[2]) == "on";
        if (a.size() < 2 || a.size() > 3 || (a.size() == 3 && !persistent) || !number(1, &nth) ||
            nth < 0) {
            return bad("usage: failio N [on] (N = 0 switches it off)");
        }
        FailFileOperation(static_cast<size_t>(nth), persistent);
        journal_.Note(nth == 0 ? "no file operation failure is injected"
                               : Format("file operation %d from now on fails%s", nth,
                                        persistent ? ", and every one after it" : ""));
    } else if (step == "pilotfile") {
        if (a.size() != 1) {
            return bad("usage: pilotfile");
        }
        if (WriteCurrentPilotFile() == 0) {
            journal_.Note("no pilot file to write: the roster names no current pilot, or its "
                          "file exists");
        }
    } else if (step == "quit") {
        // RunStream stops at quit before calling RunStep, so this is reached only when RunStep is
        // called directly.
        return kExitOk;
    } else {
        return bad("unknown step \"" + a[0] + "\"; type help for the list");
    }
    // Counts the missions created during this step. Results are followed only while the menu is
    // the one from before the step, since postedBefore indexes that menu's list; after a load or
    // leave, lastPosted_ stays empty.
    createdInStep_ = missions_->created - createdBefore_;
    if (menu_ != nullptr && menu_.get() == menuBefore) {
        FollowResults(postedBefore);
    } else {
        lastPosted_.clear();
    }
    ShowJournal();
    if (options_.viewEachStep) {
        Say(RenderView());
    }
    return kExitOk;
}

// Runs steps line by line, naming each one name:number for messages, and stops at quit or end of
// input. In a script, bad input ends the run with kExitBadInput. In an interactive run the flag is
// cleared and reading goes on. A failed expectation makes the result kExitBreach; breaches in the
// journal count only in Finish.
int Session::RunStream(std::istream& in, const std::string& name, bool interactive) {
    std::string line;
    int number = 0;
    int status = kExitOk;
    for (;;) {
        if (interactive) {
            Say("> ");
        }
        if (!std::getline(in, line)) {
            break;
        }
        number++;
        const std::vector<std::string> words = SplitStep(line);
        if (!words.empty() && Lower(words[0]) == "quit") {
            break;
        }
        const int r = RunStep(line, name + ":" + std::to_string(number));
        if (r == kExitBadInput) {
            if (!interactive) {
                return kExitBadInput;
            }
            badInput_ = false; // a person saw the message and types again
        }
        if (r == kExitBreach) {
            status = kExitBreach;
        }
    }
    return status;
}

// The first call tears the session down, prints the contract check, and then calls itself once to
// compute the status through the finished_ branch. Later calls, such as the destructor's, only
// compute it. Bad input outranks breaches, shell errors and failed expectations, which outrank a
// clean run.
int Session::Finish() {
    if (finished_) {
        return badInput_ ? kExitBadInput
               : (!journal_.Breaches().empty() || !journal_.Errors().empty() ||
                  failedExpectations_ > 0)
                   ? kExitBreach
                   : kExitOk;
    }
    finished_ = true;
    // The screen is left first, so ExitMenuCode runs while the options and roster documents still
    // exist.
    LeaveScreen();
    DestroyIniDocument(&menuDoc_);
    DestroyIniDocument(&rosterDoc_);
    DestroyIniDocument(&optionsDoc_);
    if (bound_) {
        // After unbinding, any block still live under the shell's own tag is recorded as a shell
        // error, not a plug-in breach.
        UnbindShell(kHostTag);
        bound_ = false;
        const HostMemory::TagUse use = memory_.Use(kHostTag);
        if (use.liveBlocks > 0) {
            journal_.Error(Format("the shell itself left %zu block(s) (%zu bytes) allocated",
                                  use.liveBlocks, use.liveBytes));
        }
    }
    ShowJournal();
    const size_t breaches = journal_.Breaches().size();
    Say(Format("== contract check: %s\n",
               breaches == 0 ? "clean" : Format("%zu breach(es)", breaches).c_str()));
    for (const std::string& b : journal_.Breaches()) {
        Say("   breach: " + b + "\n");
    }
    for (const std::string& e : journal_.Errors()) {
        Say("   shell error: " + e + "\n");
    }
    if (failedExpectations_ > 0) {
        Say(Format("   %d expectation(s) failed\n", failedExpectations_));
    }
    return Finish();
}

} // namespace host
