/*
 * GameShell owns the settings, the services, and at most one loaded screen, held as a menu
 * document, a HostMenu, a library and the MenuScreen the library hands over. Open binds the
 * framework, sets the code page and reads the catalogues and lent documents. Load builds the menu,
 * registers it as MNU, opens the library and calls its Init. Leave undoes this: it calls Exit,
 * settles the roster and options, closes the ledger's books, reports blocks still allocated,
 * unregisters MNU and writes the pilot file. Public inputs run inside AsInput, which afterwards
 * passes the new results to FollowResults, and that turns them into staying, leaving, flying or
 * another screen.
 */
#include "host/shell/game_shell.h"

#include <system_error>

#include "framework/binding.h"
#include "host/ini/ini_document.h"
#include "host/ini/ini_loader.h"
#include "host/ledger/bounded_text.h"
#include "host/shell/lent_documents.h"
#include "host/shell/path_resolver.h"
#include "host/shell/pilot_files.h"
#include "host/shell/typed_text.h"
#include "platform/platform.h"

namespace host {

namespace fs = std::filesystem;

// services_ reads options_.gameDir, which is already moved in because options_ is declared before
// services_ in the class.
GameShell::GameShell(ShellOptions options)
    : options_(std::move(options)), services_(options_.gameDir) {}

// Close is a no-op after an earlier Close, so an explicit Close followed by destruction cleans up
// once.
GameShell::~GameShell() {
    Close();
}

fs::path GameShell::GamePath(const std::string& relative) const {
    return JoinPluginPath(options_.gameDir, relative);
}

// An input: the results it posted are followed unless it left or changed the screen.
template <typename Body> auto GameShell::AsInput(Body body) {
    // Snapshots taken before the body: if 2 results were already posted and the body posts a
    // third, FollowResults(2) sees only the third. With no menu, nothing counts as posted before.
    HostMenu* menuBefore = menu_.get();
    const size_t postedBefore = menuBefore != nullptr ? menuBefore->posted.size() : 0;
    const int createdBefore = services_.missions.created;
    lastPosted_.clear();
    const auto result = body();
    // This is set even when the input changed the screen, because the counter lives in the
    // services, not in the menu.
    missionsCreated_ = services_.missions.created - createdBefore;
    // A null menu means the input left the screen, and a different pointer means another screen
    // was loaded; in both cases lastPosted_ stays empty.
    if (menu_ != nullptr && menu_.get() == menuBefore) {
        FollowResults(postedBefore);
    }
    return result;
}

// ---- opening and closing --------------------------------------------------------------------

int GameShell::Open(ShellSettings settings, std::string* error) {
    // A bound MEM means a shell in this process is still bound, so this Open is refused before any
    // state changes.
    if (Binding().MEM != nullptr) {
        *error = "another menuhost session is open in this process; finish it first";
        return 0;
    }
    settings_ = std::move(settings);
    // bound_ is set at once, so Close unbinds even when a later step of Open fails.
    BindShell(kHostTag, &services_.internal);
    bound_ = true;
    services_.display.width = settings_.width;
    services_.display.height = settings_.height;
    // The code page is the process's: it is set before the catalogues are read and before any
    // plug-in loads, so that both read names in it.
    const int codePage = options_.codePage >= 0 ? options_.codePage : settings_.codePage;
    // A negative value means no change; the option wins over the settings whenever it is 0 or
    // more.
    if (codePage >= 0) {
        const int before = platform::ActiveCodePage();
        if (platform::SetCodePage(codePage) == 0) {
            *error = Format("code page %d cannot be made active; menuhost runs the plug-ins in 0 "
                            "(the single-byte default), 932, 936, 949 or 950",
                            codePage);
            return 0;
        }
        // The old page is stored only after the switch succeeds, so Close restores a code page
        // only when Open changed it.
        codePageBefore_ = before;
        services_.journal.Note(Format("code page %d", codePage));
    }
    services_.text.SetDirectory(GamePath(settings_.textFolder));
    services_.manager.pilotDirectory = GamePath(settings_.pilotFolder).string();
    services_.manager.missionDirectory = GamePath(settings_.missionFolder).string();

    // A failed load returns 0 with the framework still bound; Close later unbinds it.
    const IniResult gameData = services_.data.Load(options_.gameDir.string().c_str());
    if (!gameData.ok) {
        *error = gameData.message;
        return 0;
    }
    // The store gets the mission folder only after it exists, that is, after the catalogues have
    // loaded.
    services_.data.Missions()->SetMissionDirectory(services_.manager.missionDirectory);
    for (const std::string& skipped : services_.data.Skipped()) {
        services_.journal.Warn(skipped);
    }
    // The || chain stops at the first step that fails, and that step has written *error; later
    // steps do not run.
    if (LoadLentDocument(GamePath(settings_.optionsFile).string(), settings_.optionsFile, 1,
                         &services_.optionsDocument, &services_.journal, error) == 0 ||
        LoadLentDocument(GamePath(settings_.rosterFile).string(), settings_.rosterFile, 0,
                         &services_.rosterDocument, &services_.journal, error) == 0 ||
        ResolveScreenLibraries(options_, &settings_.screens, error) == 0) {
        return 0;
    }
    WarnWhenFoldersLeaveNoRoom(services_);
    // opened_ becomes true only after every step has succeeded.
    opened_ = true;
    return 1;
}

void GameShell::Close() {
    // closed_ makes every call after the first return at once.
    if (closed_) {
        return;
    }
    closed_ = true;
    // The screen is left first, so ExitMenuCode runs while its documents and code page are still
    // in place.
    Leave();
    DestroyIniDocument(&menuDocument_);
    DestroyIniDocument(&services_.rosterDocument);
    DestroyIniDocument(&services_.optionsDocument);
    if (codePageBefore_ >= 0) {
        platform::SetCodePage(codePageBefore_);
        codePageBefore_ = -1;
    }
    // Only kHostTag blocks are counted here; Leave has already reported the plug-ins' blocks.
    if (bound_) {
        UnbindShell(kHostTag);
        bound_ = false;
        const HostMemory::TagUse use = services_.memory.Use(kHostTag);
        if (use.liveBlocks > 0) {
            services_.journal.Error(
                Format("the shell itself left %zu block(s) (%zu bytes) allocated", use.liveBlocks,
                       use.liveBytes));
        }
    }
}

// ---- screens --------------------------------------------------------------------------------

std::string GameShell::ScreenNames() const {
    std::string names;
    for (const ScreenConfig& s : settings_.screens) {
        // The names are joined with ", ", e.g. "Main, SingleMission".
        names += (names.empty() ? "" : ", ") + s.name;
    }
    return names;
}

std::string GameShell::UnknownScreen(const std::string& name) const {
    std::vector<std::string> names;
    for (const ScreenConfig& s : settings_.screens) {
        names.push_back(s.name);
    }
    // When Nearest finds nothing, it returns empty and the "did you mean" part is left out.
    const std::string near = Nearest(name, names);
    return "no screen named " + name + " in menuhost.ini; " +
           (near.empty() ? std::string() : "did you mean " + near + "? ") + "its screens are " +
           ScreenNames();
}

fs::path GameShell::LibraryPath() const {
    return library_ != nullptr ? library_->Path() : fs::path();
}

void GameShell::Watch(const ScreenConfig* loading) {
    // Watchers run in the order they were added; a null argument means no screen is loading.
    for (const auto& watcher : watchers_) {
        watcher(loading);
    }
}

int GameShell::LoadScreen(const std::string& name, std::string* error) {
    // After a successful load menu_ is a new menu, so AsInput does not follow results and
    // LastPosted is empty.
    return AsInput([&] { return Load(name, error); });
}

void GameShell::LeaveScreen() {
    AsInput([&] {
        Leave();
        return 0;
    });
}

int GameShell::Load(const std::string& requested, std::string* error) {
    // The name is checked before Leave, so an unknown name leaves the current screen loaded.
    const std::string name = requested.empty() ? settings_.startScreen : requested;
    const ScreenConfig* config = FindScreen(name);
    if (config == nullptr) {
        *error = UnknownScreen(name);
        return 0;
    }
    // Once the name is known, the old screen is left even if the new one then fails to load.
    Leave();

    const std::string menuPath = GamePath(config->menu).string();
    IniFile layout;
    // The file is read twice: as an IniFile for building the layout, and as the ConfigDocument
    // that MNU lends to the plug-in.
    IniResult r = ParseIniFile(menuPath.c_str(), &layout);
    if (!r.ok) {
        *error = r.message;
        return 0;
    }
    r = LoadIniDocument(menuPath.c_str(), 0, &menuDocument_);
    if (!r.ok) {
        *error = r.message;
        return 0;
    }
    menu_ = std::make_unique<HostMenu>(&services_.journal, &menuDocument_);
    if (menu_->Build(layout, error) == 0) {
        // MNU is not registered yet, so dropping the menu and the document is all the cleanup a
        // failed build needs.
        menu_.reset();
        DestroyIniDocument(&menuDocument_);
        return 0;
    }
    menu_->LayOut(services_.display.width, services_.display.height);
    // MNU is registered before the library opens, so it is already in the registry when the
    // library's start-up code runs.
    services_.registry.Register("MNU", static_cast<MenuService*>(menu_.get()));

    // Resolved when the shell opened: the library that runs is the one the view names.
    auto library = std::make_unique<ScreenLibrary>();
    Watch(config); // the library's own start-up code runs as it loads
    if (library->Open(config->library, error) == 0) {
        // Undone in reverse order: the watchers hear that nothing loads, MNU is unregistered
        // before its menu is destroyed, and the document goes last.
        Watch();
        services_.registry.Register("MNU", nullptr);
        menu_.reset();
        DestroyIniDocument(&menuDocument_);
        return 0;
    }
    screenName_ = config->name;
    // library_ is set only after a successful Open, so Leave never sees a library that failed to
    // load.
    library_ = std::move(library);
    Watch();
    services_.journal.Note("screen " + screenName_ + ": " + library_->Path().string() + " with " +
                           config->menu);
    // If Init hands over no screen, the ledger gets a breach, but the library stays loaded and
    // Load still answers 1; the inputs then do nothing because screen_ is null.
    screen_ = nullptr;
    MenuScreen* handed = nullptr;
    const int32_t result = library_->Init(&services_.registry, &handed);
    screen_ = handed;
    services_.journal.Record(Format("InitMenuCode -> %d%s", result,
                                    handed != nullptr ? "" : ", and no screen was handed over"));
    if (handed == nullptr) {
        services_.journal.Ledger().Report(Rule::ScreenHandedOver, {config->plugin});
    }
    return 1;
}

void GameShell::Leave() {
    // With no library loaded, Leave does nothing, so LeaveScreen and Close may call it again.
    if (library_ == nullptr) {
        return;
    }
    // The library's file stem names the module in every ledger report made at this exit.
    const std::string who = library_->Path().stem().string();
    const int32_t result = library_->Exit();
    services_.journal.Record(Format("ExitMenuCode -> %d", result));
    services_.manager.roster.Settle();
    services_.options.options.Settle();
    // The books are closed before CloseAll, so files left open and directories still pushed are
    // reported before the shell cleans them up.
    services_.journal.Ledger().CloseBooks(who);
    services_.files.CloseAll();
    services_.display.Forget();
    for (const std::string& tag : services_.memory.TagsWithLiveBlocks()) {
        // Each live block is taken as unreported only once, so a block that was already reported
        // is not reported again.
        for (const std::string& line : services_.memory.TakeUnreportedLive(tag)) {
            services_.journal.Ledger().Report(Rule::MemoryFreeAtExit, {who, tag, line});
        }
    }
    // The store stops handing out details blocks before the module they would be tagged for is
    // unloaded.
    services_.data.Missions()->SetClientMemory(nullptr, "");
    library_.reset();
    screen_ = nullptr;
    // MNU is unregistered before menu_ is destroyed, so the registry never points at a freed menu.
    services_.registry.Register("MNU", nullptr);
    menu_.reset();
    DestroyIniDocument(&menuDocument_);
    // The game writes a pilot's file once the pilot exists, at the latest as the screen that
    // made the pilot is left; a main screen that finds no file for the current pilot makes a new
    // pilot, so without it every return to the main screen would add one.
    WriteCurrentPilotFile();
    services_.journal.Note("screen " + screenName_ + " left");
    screenName_.clear();
    Watch();
}

// ---- input ----------------------------------------------------------------------------------

void GameShell::ForgetLastInput() {
    lastPosted_.clear();
    missionsCreated_ = 0;
}

int32_t GameShell::Deliver(int32_t kind, int32_t code, int32_t flags) {
    if (screen_ == nullptr) {
        return 0;
    }
    InputEvent event{};
    event.kind = kind;
    event.code = code;
    // Only the low byte of flags reaches the screen; for example, 0x105 arrives as 5.
    event.flags = static_cast<uint8_t>(flags);
    const int32_t result = screen_->HandleInput(&event);
    services_.journal.Record(
        Format("HandleInput(kind %d, code %d, flags %d) -> %d", kind, code, flags, result));
    return result;
}

void GameShell::CallUpdate() {
    // Callers check screen_ first; this method assumes it is not null.
    screen_->Update();
    services_.journal.Record("Update");
}

int32_t GameShell::SendEvent(int32_t kind, int32_t code, int32_t flags) {
    return AsInput([&] { return Deliver(kind, code, flags); });
}

void GameShell::SetActiveControl(int32_t id) {
    if (menu_ != nullptr) {
        menu_->activeControl = id;
    }
}

GameShell::Pressed GameShell::Press(int32_t id) {
    // A missing button, a missing menu or a missing screen returns before AsInput, so it counts as
    // no input and LastPosted is kept.
    HostControl* c = menu_ != nullptr && screen_ != nullptr ? menu_->Button(id) : nullptr;
    if (c == nullptr) {
        return Pressed::kNoSuchButton;
    }
    return AsInput([&] {
        if (!c->enabled || !c->visible) {
            services_.journal.Note(Format("control %d is %s; the shell ignores the press", id,
                                          c->enabled ? "hidden" : "disabled"));
            return Pressed::kIgnored;
        }
        HostMenu* menu = menu_.get();
        menu->activeControl = id;
        // Read before the event, while c still belongs to the live menu.
        const int32_t showsPage = c->showsPage;
        // Kind 3 is the press event; code and flags stay 0.
        Deliver(3, 0, 0);
        // The press may have left the screen or loaded another one; the page switch is this
        // menu's.
        if (showsPage >= 0 && screen_ != nullptr && menu_.get() == menu) {
            menu->currentPage = showsPage;
            services_.journal.Note(Format("button %d: the shell shows page %d", id, showsPage));
            CallUpdate();
        }
        return Pressed::kPressed;
    });
}

GameShell::Selected GameShell::Select(int32_t subMenu, int32_t list, int32_t row) {
    HostPage* page = menu_ != nullptr && screen_ != nullptr ? menu_->SubMenu(subMenu) : nullptr;
    HostControl* c = page != nullptr ? page->Find(list, kKindList) : nullptr;
    if (c == nullptr) {
        return Selected::kNoSuchList;
    }
    // The row is checked against the list's items before the input begins; for example, with 4
    // items only rows 0 to 3 are accepted.
    if (row < 0 || row >= static_cast<int32_t>(c->items.size())) {
        return Selected::kNoSuchRow;
    }
    return AsInput([&] {
        if (!c->enabled) {
            services_.journal.Note("the list is disabled; the shell ignores the selection");
            return Selected::kIgnored;
        }
        // The row is stored before Command, so the screen can read the selection while it handles
        // the command.
        c->selected = row;
        services_.journal.Note(Format("the player selects row %d of %s; the shell sends "
                                      "Command(%d)",
                                      row, c->name.c_str(), c->command));
        Call("Command", &MenuScreen::Command, c->command);
        return Selected::kSent;
    });
}

void GameShell::ShowPage(int32_t index) {
    if (screen_ == nullptr) {
        return;
    }
    AsInput([&] {
        // The page is set before Update, so the screen's Update sees the new page.
        menu_->currentPage = index;
        services_.journal.Note(Format("the shell shows page %d", index));
        CallUpdate();
        return 0;
    });
}

void GameShell::Update() {
    if (screen_ == nullptr) {
        return;
    }
    AsInput([&] {
        CallUpdate();
        return 0;
    });
}

int32_t GameShell::Call(const char* name, int32_t (MenuScreen::*operation)(int32_t),
                        int32_t value) {
    // The call goes through a pointer to member, so Activate and Command share this journaling.
    const int32_t r = (screen_->*operation)(value);
    services_.journal.Record(Format("%s(%d) -> %d", name, value, r));
    return r;
}

int32_t GameShell::Activate(int32_t flag) {
    if (screen_ == nullptr) {
        return 0;
    }
    return AsInput([&] { return Call("Activate", &MenuScreen::Activate, flag); });
}

int32_t GameShell::Command(int32_t code) {
    if (screen_ == nullptr) {
        return 0;
    }
    return AsInput([&] { return Call("Command", &MenuScreen::Command, code); });
}

void GameShell::FollowResults(size_t firstNew) {
    // Only the results posted during this input are copied, starting at firstNew.
    lastPosted_.assign(menu_->posted.begin() + static_cast<std::ptrdiff_t>(firstNew),
                       menu_->posted.end());
    const ScreenConfig* config = FindScreen(screenName_);
    if (config == nullptr) {
        return;
    }
    host::Journal& journal = services_.journal;
    // Results are handled in order until one leaves or changes the screen; results after it are
    // dropped. For example, (1,0)=stay followed by (2,0)=Main loads Main, and a third result is
    // ignored.
    for (const auto& result : lastPosted_) {
        auto it = config->results.find(result);
        if (it == config->results.end()) {
            journal.Note(Format("result (%d, %d): menuhost.ini gives this screen nothing to do "
                                "for it; staying",
                                result.first, result.second));
            continue;
        }
        // Keywords match in any letter case, but Load gets the name as written in the settings.
        const std::string target = Lower(it->second);
        if (target == "stay") {
            continue;
        }
        if (target == "exit") {
            journal.Note(
                Format("result (%d, %d): leaving the screen", result.first, result.second));
            Leave();
            return;
        }
        if (target == "fly") {
            journal.Note(Format("result (%d, %d): the game would fly now: %s", result.first,
                                result.second,
                                services_.data.Missions()->DescribeCurrentMission().c_str()));
            Leave();
            return;
        }
        std::string error;
        journal.Note(Format("result (%d, %d): going to screen %s", result.first, result.second,
                            it->second.c_str()));
        const std::string from = screenName_;
        // An unknown target fails before Leave, so the old screen stays; any other failure comes
        // after Leave and leaves screenName_ empty, so the note does not mention staying.
        if (Load(it->second, &error) == 0) {
            journal.Note(error + (screenName_.empty() ? "" : "; staying on " + from));
        }
        return;
    }
}

// ---- between screens ------------------------------------------------------------------------

int GameShell::WriteCurrentPilotFile() {
    return host::WriteCurrentPilotFile(settings_, services_);
}

void GameShell::RecordMemoryActivity() {
    // TakeActivity drains what has gathered; nothing is recorded when it is empty.
    const std::string activity = services_.memory.TakeActivity();
    if (!activity.empty()) {
        services_.journal.Record(activity);
    }
}

} // namespace host
