#include "host/driver/session.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string_view>

#include "framework/binding.h"
#include "host/ini/ini_document.h"
#include "host/ini/ini_loader.h"
#include "host/ini/ini_names.h"
#include "host/shell/words.h"
#include "platform/platform.h"

namespace host {

namespace fs = std::filesystem;

using InitMenuCodeFn = int32_t (*)(AppShell*, MenuScreen**);
using ExitMenuCodeFn = int32_t (*)();

#if defined(_WIN32)
constexpr const char* kLibrarySuffix = ".dll";
#else
constexpr const char* kLibrarySuffix = ".so";
#endif

struct Session::Plugin {
    void* library = nullptr;
    InitMenuCodeFn init = nullptr;
    ExitMenuCodeFn exit = nullptr;
    std::string name;
    fs::path path;
};

Session::Session(SessionOptions options)
    : options_(std::move(options)), memory_(&journal_), files_(&journal_, options_.gameDir),
      display_(&journal_), manager_(&journal_, &memory_), optionsService_(&journal_, &memory_),
      shell_(&journal_), internal_(&shell_) {
    text_ = std::make_unique<HostText>(&journal_, &files_.Paths(), options_.gameDir / "text");
    objects_ = std::make_unique<JournaledObjects>(&journal_, data_.Objects());
    terrains_ = std::make_unique<JournaledTerrains>(&journal_, data_.Terrains());
    missions_ = std::make_unique<JournaledMissions>(&journal_, data_.Missions());
    missions_->memory = &memory_;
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
    manager_.roster.SetDocument(&rosterDoc_);
    optionsService_.options.SetDocument(&optionsDoc_);
}

Session::~Session() {
    Finish();
    if (crashNote_ != nullptr) {
        platform::OnCrash(nullptr, nullptr); // the report needs this session
    }
}

std::string Session::Native(const std::string& relative) const {
    fs::path p = options_.gameDir;
    for (const std::string& part : SplitPluginPath(relative)) {
        p /= part;
    }
    return p.string();
}

int Session::Open(std::string* error) {
    std::error_code ec;
    if (!fs::is_directory(options_.gameDir, ec)) {
        *error = "the game folder " + options_.gameDir.string() +
                 (fs::exists(options_.gameDir, ec) ? " is not a folder" : ": no such folder");
        return 0;
    }
    if (Binding().MEM != nullptr) {
        *error = "another menuhost session is open in this process; finish it first";
        return 0;
    }
    BindShell(kHostTag, &internal_);
    bound_ = true;
    if (ReadSettings(error) == 0) {
        return 0;
    }
    // The code page is the process's: it is set before the catalogues are read and before any
    // plug-in loads, so that both read names in it.
    const int codePage = options_.codePage >= 0 ? options_.codePage : codePage_;
    if (codePage >= 0) {
        const int before = platform::ActiveCodePage();
        if (platform::SetCodePage(codePage) == 0) {
            *error = Format("code page %d cannot be made active; menuhost runs the plug-ins in 0 "
                            "(the single-byte default), 932, 936, 949 or 950",
                            codePage);
            return 0;
        }
        codePageBefore_ = before;
        journal_.Note(Format("code page %d", codePage));
    }
    text_ = std::make_unique<HostText>(&journal_, &files_.Paths(), fs::path(Native(textFolder_)));
    shell_.Register("TXT", static_cast<TextService*>(text_.get()));
    manager_.pilotDirectory = Native(pilotFolder_);
    manager_.missionDirectory = Native(missionFolder_);

    const IniResult gameData = data_.Load(options_.gameDir.string().c_str());
    if (!gameData.ok) {
        *error = gameData.message;
        return 0;
    }
    data_.Missions()->SetMissionDirectory(manager_.missionDirectory);
    for (const std::string& skipped : data_.Skipped()) {
        journal_.Warn(skipped);
    }

    bool complete = false;
    if (LoadDocument(optionsFile_, 1, &optionsDoc_, &complete, error) == 0) {
        return 0;
    }
    optionsService_.complete = complete;
    if (LoadDocument(rosterFile_, 0, &rosterDoc_, &complete, error) == 0 ||
        ResolveScreens(error) == 0) {
        return 0;
    }
    WarnWhenFoldersLeaveNoRoom();
    opened_ = true;
    return 1;
}

namespace {

// n for a section the plug-ins name "Pilot%03d" with n (any letter case, as the document's
// lookups match), else 0: "Pilot" and at least three digits, a leading zero only as padding.
size_t PilotSectionNumber(const char* name) {
    if (name == nullptr || strnlen(name, 5) < 5 ||
        !SameIniName(std::string_view(name, 5), "Pilot")) {
        return 0;
    }
    const char* digits = name + 5;
    size_t n = 0;
    size_t length = 0;
    for (; digits[length] >= '0' && digits[length] <= '9'; ++length) {
        if (length >= 9) {
            return 0; // beyond any count of sections
        }
        n = n * 10 + static_cast<size_t>(digits[length] - '0');
    }
    const bool padded = length == 3 || (length > 3 && digits[0] != '0');
    return digits[length] == '\0' && padded ? n : 0;
}

// Whether the last part of a name the plug-ins join to a folder ("\\" or "/" separated) has
// an extension: a "." after its first character.
bool HasExtension(std::string_view name) {
    const size_t slash = name.find_last_of("\\/");
    const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
    if (last == "." || last == "..") {
        return false;
    }
    const size_t dot = last.rfind('.');
    return dot != std::string_view::npos && dot > 0;
}

} // namespace

void Session::WarnWhenFoldersLeaveNoRoom() {
    // The plug-ins join a folder, a backslash and a file name in 260 bytes; a path that does not
    // fit is cut, and the file it names cannot be reached.
    auto check = [&](const std::string& folder, const std::string& name, const char* what) {
        if (folder.size() + 1 + name.size() >= sizeof rosterDoc_.fileName) {
            journal_.Warn(Format("%s: the %s folder is %zu bytes long, which leaves no room in 260 "
                                 "bytes for \"%s\"; the plug-ins cannot reach such files: move "
                                 "the game folder to a shorter path",
                                 folder.c_str(), what, folder.size(), name.c_str()));
        }
    };
    // The pilots the plug-ins count (Pilot001, Pilot002, ... up to the first number missing),
    // found in one walk over the roster's sections rather than searched for one by one.
    const auto count = static_cast<size_t>(rosterDoc_.sections.count);
    std::vector<const ConfigSection*> pilots(count, nullptr); // by number - 1
    for (const CursorListNode* node = rosterDoc_.sections.head; node != nullptr;
         node = node->next) {
        const auto* section = reinterpret_cast<const ConfigSection*>(node->value);
        const size_t n = section != nullptr ? PilotSectionNumber(section->name) : 0;
        if (n >= 1 && n <= count && pilots[n - 1] == nullptr) {
            pilots[n - 1] = section;
        }
    }
    std::string longest = "Pilot001.plt"; // the name of a first pilot
    for (size_t n = 1; n <= count && pilots[n - 1] != nullptr; ++n) {
        const ConfigValue* file = nullptr;
        for (const CursorListNode* node = pilots[n - 1]->values.head;
             node != nullptr && file == nullptr; node = node->next) {
            const auto* value = reinterpret_cast<const ConfigValue*>(node->value);
            file =
                value != nullptr && value->name != nullptr && SameIniName(value->name, "Filename")
                    ? value
                    : nullptr;
        }
        const std::string name = file != nullptr ? Bounded(file->text, 259) : std::string();
        const size_t length = name.size() + (HasExtension(name) ? 0 : 4); // with ".plt"
        if (length > longest.size()) {
            longest = name + (length > name.size() ? ".plt" : "");
        }
    }
    check(manager_.pilotDirectory, longest, "pilot");
    longest.clear();
    std::error_code ec;
    for (fs::directory_iterator it(manager_.missionDirectory, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > longest.size() && Lower(it->path().extension().string()) == ".msn") {
            longest = name;
        }
    }
    if (!longest.empty()) {
        check(manager_.missionDirectory, longest, "mission");
    }
}

int Session::ResolveScreens(std::string* error) {
    const std::string settings = Native("menuhost.ini");
    for (const auto& [name, file] : options_.pluginFiles) {
        bool used = false;
        std::string plugins;
        for (const ScreenConfig& s : screens_) {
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
    for (ScreenConfig& s : screens_) {
        std::string looked;
        const fs::path library = FindPlugin(s.plugin, &looked);
        if (library.empty()) {
            const auto given = options_.pluginFiles.find(s.plugin);
            *error = given != options_.pluginFiles.end()
                         ? "--plugin " + s.plugin + "=" + given->second.string() +
                               ": no such file; give the path of a built library"
                         : Format("%s:%d: screen %s: Plugin=%s is not built or not found "
                                  "(looked for %s); build it or pass --plugin %s=FILE",
                                  settings.c_str(), s.pluginLine, s.name.c_str(), s.plugin.c_str(),
                                  looked.c_str(), s.plugin.c_str());
            return 0;
        }
        s.library = fs::absolute(library, ec).lexically_normal();
        const std::string menu = Native(s.menu);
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

int Session::LoadDocument(const std::string& relative, int addMissing, ConfigDocument* doc,
                          bool* complete, std::string* error) {
    const std::string path = Native(relative);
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
        // A library given on the command line is the one meant; never fall back to another.
        if (it != options_.pluginFiles.end()) {
            return fs::path();
        }
        *looked += (looked->empty() ? "" : ", ") + p.string();
    }
    return fs::path();
}

// Output is buffered: it reaches the terminal or file at the end of each step, before a prompt,
// at exit, and whenever FlushOutput is called (before a crash report), never line by line.
void Session::Say(const std::string& text) {
    if (options_.out != nullptr) {
        *options_.out << text;
    }
}

void Session::FlushOutput() {
    if (options_.out != nullptr) {
        options_.out->flush();
    }
}

void Session::ShowJournal() {
    const std::string activity = memory_.TakeActivity();
    if (!activity.empty()) {
        journal_.Record(activity);
    }
    // The step's lines are read where the journal keeps them, never copied: a step of many calls
    // would otherwise hold its journal twice. Every call is written as it comes; only the few
    // lines that follow a summary wait for it.
    const std::vector<std::string>& lines = journal_.Lines();
    const size_t first = journal_.FirstNew();
    journal_.MarkShown();
    std::map<std::string, int> calls;
    std::string text;
    size_t breaches = 0;
    for (size_t i = first; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const bool standsOut = line.rfind("BREACH ", 0) == 0 || line.rfind("ERROR ", 0) == 0 ||
                               line.rfind("EXPECT FAILED ", 0) == 0;
        const bool note = line.rfind("shell: ", 0) == 0;
        breaches += line.rfind("BREACH ", 0) == 0 ? 1 : 0;
        if (options_.journal == JournalLevel::kFull) {
            Say(Paint("  | " + line, standsOut ? Ink::kProblem : Ink::kMuted) + "\n");
        } else if (standsOut) {
            text += Paint("  | " + line, Ink::kProblem) + "\n";
        } else if (options_.journal == JournalLevel::kSummary && note) {
            text += Paint("  | " + line, Ink::kMuted) + "\n";
        }
        if (!standsOut && !note) {
            // Service calls start with the service's tag ("MMG LockPilotRoster ..."); acquiring
            // and releasing services count as "shell", and the shell's calls into the screen
            // (InitMenuCode, HandleInput, Update, ...) as "screen".
            const size_t space = line.find(' ');
            const bool tagged =
                space == 3 && std::all_of(line.begin(), line.begin() + 3,
                                          [](char c) { return c >= 'A' && c <= 'Z'; });
            const bool registry =
                line.rfind("AcquireService", 0) == 0 || line.rfind("ReleaseService", 0) == 0;
            calls[tagged ? line.substr(0, 3) : registry ? "shell" : "screen"]++;
        }
    }
    if (options_.journal == JournalLevel::kSummary && !calls.empty()) {
        int total = 0;
        std::string each;
        for (const auto& [service, count] : calls) {
            total += count;
            each += Format("%s%s %d", each.empty() ? "" : ", ", service.c_str(), count);
        }
        text = Paint(Format("  | %d call(s): %s%s", total, each.c_str(),
                            breaches == 0 ? "" : Format("; %zu BREACH(ES)", breaches).c_str()),
                     breaches == 0 ? Ink::kMuted : Ink::kProblem) +
               "\n" + text;
    }
    Say(text);
}

std::filesystem::path Session::LibraryPath() const {
    return plugin_ != nullptr ? plugin_->path : fs::path();
}

int Session::LoadScreen(const std::string& requested, std::string* error) {
    const std::string name = requested.empty() ? startScreen_ : requested;
    const ScreenConfig* config = FindScreen(name);
    if (config == nullptr) {
        std::vector<std::string> names;
        for (const ScreenConfig& s : screens_) {
            names.push_back(s.name);
        }
        const std::string near = Nearest(name, names);
        *error = "no screen named " + name + " in menuhost.ini; " +
                 (near.empty() ? std::string() : "did you mean " + near + "? ") +
                 "its screens are " + ScreenNames();
        return 0;
    }
    // Resolved when the folder was opened: the library that runs is the one the view names.
    const fs::path library = config->library;
    LeaveScreen();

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
    shell_.Register("MNU", static_cast<MenuService*>(menu_.get()));

    auto plugin = std::make_unique<Plugin>();
    plugin->name = config->plugin;
    plugin->path = library;
    NoteScreenForCrash(config); // the library's own start-up code runs as it loads
    plugin->library = platform::LibraryOpen(library.string().c_str());
    if (plugin->library == nullptr) {
        NoteScreenForCrash();
        *error = "could not load " + library.string() + ": " + platform::LibraryError();
        menu_.reset();
        DestroyIniDocument(&menuDoc_);
        return 0;
    }
    plugin->init =
        reinterpret_cast<InitMenuCodeFn>(platform::LibrarySymbol(plugin->library, "InitMenuCode"));
    plugin->exit =
        reinterpret_cast<ExitMenuCodeFn>(platform::LibrarySymbol(plugin->library, "ExitMenuCode"));
    if (plugin->init == nullptr || plugin->exit == nullptr) {
        *error = library.string() + " does not export InitMenuCode and ExitMenuCode by name";
        platform::LibraryClose(plugin->library);
        NoteScreenForCrash();
        menu_.reset();
        DestroyIniDocument(&menuDoc_);
        return 0;
    }
    screenName_ = config->name;
    plugin_ = std::move(plugin);
    NoteScreenForCrash();
    journal_.Note("screen " + screenName_ + ": " + plugin_->path.string() + " with " +
                  config->menu);
    screen_ = nullptr;
    MenuScreen* handed = nullptr;
    const int32_t result = plugin_->init(&shell_, &handed);
    screen_ = handed;
    journal_.Record(Format("InitMenuCode -> %d%s", result,
                           handed != nullptr ? "" : ", and no screen was handed over"));
    if (handed == nullptr) {
        journal_.Ledger().Report(Rule::ScreenHandedOver, {plugin_->name});
    }
    return 1;
}

void Session::LeaveScreen() {
    if (plugin_ == nullptr) {
        return;
    }
    const std::string who = plugin_->path.stem().string();
    const int32_t result = plugin_->exit();
    journal_.Record(Format("ExitMenuCode -> %d", result));
    manager_.roster.Settle();
    optionsService_.options.Settle();
    journal_.Ledger().CloseBooks(who);
    files_.CloseAll();
    display_.Forget();
    for (const std::string& tag : memory_.TagsWithLiveBlocks()) {
        for (const std::string& line : memory_.TakeUnreportedLive(tag)) {
            journal_.Ledger().Report(Rule::MemoryFreeAtExit, {who, tag, line});
        }
    }
    data_.Missions()->SetClientMemory(nullptr, "");
    platform::LibraryClose(plugin_->library);
    plugin_.reset();
    screen_ = nullptr;
    shell_.Register("MNU", nullptr);
    menu_.reset();
    DestroyIniDocument(&menuDoc_);
    journal_.Note("screen " + screenName_ + " left");
    screenName_.clear();
    NoteScreenForCrash();
}

int Session::WriteCurrentPilotFile() {
    const fs::path rosterPath = files_.Paths().Resolve(rosterFile_.c_str());
    IniFile roster;
    if (rosterPath.empty() || !ParseIniFile(rosterPath.string().c_str(), &roster).ok) {
        return 0;
    }
    const IniSection* current = roster.Find("CurrentPilot");
    const IniEntry* id = current != nullptr ? current->Find("PilotID") : nullptr;
    const std::string wanted = id != nullptr ? id->text : "1";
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
        if (!HasExtension(name)) {
            name += ".plt";
        }
        const fs::path target = files_.Paths().ResolveForWrite(pilotFolder_ + "\\" + name);
        std::error_code ec;
        if (target.empty() || fs::exists(target, ec)) {
            return 0;
        }
        static PilotRecord record;
        std::memset(&record, 0, sizeof record);
        auto put = [&](char* field, const char* key) {
            ConfigValue* v = optionsDoc_.Find("Pilot", key);
            const std::string text = v != nullptr ? Bounded(v->text, 259) : std::string();
            // Never half a double-byte character at the end of a field.
            platform::MbCopy(field, text.c_str(), PilotRecord::kNameSize);
        };
        put(record.callsign, "Callsign");
        put(record.service, "Service");
        put(record.lastName, "LastName");
        put(record.firstName, "FirstName");
        const fs::path temp = target.string() + ".tmp";
        fs::remove(temp, ec); // one left behind may be a link or a FIFO: never written through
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
                      s->name.str());
        return 1;
    }
}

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

void Session::FollowResults(size_t firstNew) {
    if (menu_ == nullptr) {
        return;
    }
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
        const std::string from = screenName_;
        if (LoadScreen(it->second, &error) == 0) {
            journal_.Note(error + (screenName_.empty() ? "" : "; staying on " + from));
        }
        return;
    }
}

int Session::RunStream(std::istream& in, const std::string& name, bool interactive) {
    return RunLines(
        [&](std::string* line) {
            if (interactive) {
                Say("> ");
            }
            return static_cast<bool>(std::getline(in, *line));
        },
        name, interactive);
}

int Session::RunLines(const std::function<bool(std::string*)>& next, const std::string& name,
                      bool interactive) {
    interactive_ = interactive;
    std::string line;
    int number = 0;
    int status = kExitOk;
    for (;;) {
        FlushOutput(); // the last step's output, before waiting for a line
        if (!next(&line)) {
            if (interactive) {
                Say("\n"); // the end of input (Ctrl-D) came after a prompt
            }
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
    interactive_ = false;
    return status;
}

int Session::Finish() {
    if (finished_) {
        return badInput_ ? kExitBadInput
               : (!journal_.Breaches().empty() || !journal_.Errors().empty() ||
                  failedExpectations_ > 0)
                   ? kExitBreach
                   : kExitOk;
    }
    finished_ = true;
    NoteStepForCrash("", "");
    LeaveScreen();
    const bool opened = opened_;
    DestroyIniDocument(&menuDoc_);
    DestroyIniDocument(&rosterDoc_);
    DestroyIniDocument(&optionsDoc_);
    if (codePageBefore_ >= 0) {
        platform::SetCodePage(codePageBefore_);
        codePageBefore_ = -1;
    }
    if (bound_) {
        UnbindShell(kHostTag);
        bound_ = false;
        const HostMemory::TagUse use = memory_.Use(kHostTag);
        if (use.liveBlocks > 0) {
            journal_.Error(Format("the shell itself left %zu block(s) (%zu bytes) allocated",
                                  use.liveBlocks, use.liveBytes));
        }
    }
    if (!opened) {
        // Nothing ran: a contract check here would only pretend that something passed.
        badInput_ = true;
        return kExitBadInput;
    }
    ShowJournal();
    const size_t breaches = journal_.Breaches().size();
    Say(breaches == 0
            ? Paint("== contract check: clean", Ink::kGood) + "\n"
            : Paint(Format("== contract check: %zu breach(es)", breaches), Ink::kProblem) + "\n");
    for (const std::string& b : journal_.Breaches()) {
        Say(Paint("   breach: " + b, Ink::kProblem) + "\n");
    }
    for (const std::string& e : journal_.Errors()) {
        Say(Paint("   shell error: " + e, Ink::kProblem) + "\n");
    }
    if (failedExpectations_ > 0) {
        Say(Paint(Format("   %d expectation(s) failed", failedExpectations_), Ink::kProblem) +
            "\n");
    }
    FlushOutput();
    return Finish();
}

} // namespace host
