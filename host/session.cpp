#include "host/session.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "framework/binding.h"
#include "host/words.h"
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

fs::path MakeScratchCopy(const fs::path& from, const fs::path& parent, std::string* error) {
    std::error_code ec;
    if (!fs::is_directory(from, ec)) {
        *error = "the game folder " + from.string() +
                 " does not exist; pass one with --data "
                 "or --copy-of";
        return fs::path();
    }
    fs::create_directories(parent, ec);
    const auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path target =
            parent / Format("session-%lld-%d", static_cast<long long>(stamp), attempt);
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

Session::Session(SessionOptions options)
    : options_(std::move(options)), memory_(&journal_), files_(&journal_, options_.gameDir),
      display_(&journal_), manager_(&journal_, &memory_), optionsService_(&journal_, &memory_),
      shell_(&journal_), internal_(&shell_) {
    text_ = std::make_unique<HostText>(&journal_, options_.gameDir / "text");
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
        *error = "the game folder " + options_.gameDir.string() + " does not exist";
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
    text_ = std::make_unique<HostText>(&journal_, fs::path(Native(textFolder_)));
    shell_.Register("TXT", static_cast<TextService*>(text_.get()));
    manager_.pilotDirectory = Native(pilotFolder_);
    manager_.missionDirectory = Native(missionFolder_);

    const IniResult gameData = data_.Load(options_.gameDir.string().c_str());
    if (!gameData.ok) {
        *error = gameData.message;
        return 0;
    }
    data_.Missions()->SetMissionDirectory(manager_.missionDirectory);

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
        *looked += (looked->empty() ? "" : ", ") + p.string();
    }
    return fs::path();
}

void Session::Say(const std::string& text) {
    if (options_.out != nullptr) {
        *options_.out << text;
        options_.out->flush();
    }
}

void Session::ShowJournal() {
    const std::string activity = memory_.TakeActivity();
    if (!activity.empty()) {
        journal_.Record(activity);
    }
    for (const std::string& line : journal_.TakeNew()) {
        Say("  | " + line + "\n");
    }
}

std::filesystem::path Session::LibraryPath() const {
    return plugin_ != nullptr ? plugin_->path : fs::path();
}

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
    plugin->library = platform::LibraryOpen(library.string().c_str());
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
    if (plugin->init == nullptr || plugin->exit == nullptr) {
        *error = library.string() + " does not export InitMenuCode and ExitMenuCode by name";
        platform::LibraryClose(plugin->library);
        menu_.reset();
        DestroyIniDocument(&menuDoc_);
        return 0;
    }
    screenName_ = config->name;
    plugin_ = std::move(plugin);
    journal_.Note("screen " + screenName_ + ": " + plugin_->path.filename().string() + " with " +
                  config->menu);
    screen_ = nullptr;
    MenuScreen* handed = nullptr;
    const int32_t result = plugin_->init(&shell_, &handed);
    screen_ = handed;
    journal_.Record(Format("InitMenuCode -> %d%s", result,
                           handed != nullptr ? "" : ", and no screen was handed over"));
    if (handed == nullptr) {
        journal_.Breach("InitMenuCode of " + plugin_->name + " did not hand over a screen");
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
    data_.Missions()->SetClientMemory(nullptr, "");
    platform::LibraryClose(plugin_->library);
    plugin_.reset();
    screen_ = nullptr;
    shell_.Register("MNU", nullptr);
    menu_.reset();
    DestroyIniDocument(&menuDoc_);
    journal_.Note("screen " + screenName_ + " left");
    screenName_.clear();
}

int Session::WriteCurrentPilotFile() {
    const fs::path rosterPath = files_.Resolve(rosterFile_.c_str());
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
        if (!fs::path(name).has_extension()) {
            name += ".plt";
        }
        const fs::path target = files_.ResolveForWrite(pilotFolder_ + "\\" + name);
        std::error_code ec;
        if (target.empty() || fs::exists(target, ec)) {
            return 0;
        }
        static PilotRecord record;
        std::memset(&record, 0, sizeof record);
        auto put = [&](char* field, const char* key) {
            ConfigValue* v = optionsDoc_.Find("Pilot", key);
            const std::string text = v != nullptr ? Bounded(v->text, 259) : std::string();
            std::snprintf(field, PilotRecord::kNameSize, "%s", text.c_str());
        };
        put(record.callsign, "Callsign");
        put(record.service, "Service");
        put(record.lastName, "LastName");
        put(record.firstName, "FirstName");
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

int Session::Finish() {
    if (finished_) {
        return badInput_ ? kExitBadInput
               : (!journal_.Breaches().empty() || !journal_.Errors().empty() ||
                  failedExpectations_ > 0)
                   ? kExitBreach
                   : kExitOk;
    }
    finished_ = true;
    LeaveScreen();
    DestroyIniDocument(&menuDoc_);
    DestroyIniDocument(&rosterDoc_);
    DestroyIniDocument(&optionsDoc_);
    if (bound_) {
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
