// The game shell as menuhost emulates it: every service of the shell contract over one game
// folder (shell_services.h), at most one loaded screen at a time (a menu plug-in with the host
// menu of its menu document), and what the game's shell itself does while a screen is shown: it
// hands input events to the screen, shows the page of a button that has one when it is pressed,
// sends a list's command when the player selects a row, and follows the results the screen posts
// (another screen, leave, fly) as the game folder's settings say.
//
// Drivers (the session of steps, the validator, a live view) turn what they are given into calls
// of this class and read its state; what the game's shell does is done here, once, and never by
// a driver.
//
// Life: Open once (it binds the host's own framework, so one open shell a process), then any
// number of LoadScreen, inputs and LeaveScreen, then Close (the destructor closes too).
//
// Inputs: LoadScreen, LeaveScreen, Press, Select, SendEvent, ShowPage, Update, Activate and
// Command are each one input. After an input the results the screen posted during it are
// followed, unless the input left or changed the screen; LastPosted and MissionsCreated then say
// what the input did, until the next input or ForgetLastInput. Inputs other than LoadScreen need
// a loaded screen: without one they do nothing.
//
// Return convention: an operation that can fail answers 1 when done and 0 when not, with *error
// saying what is wrong, where (file and line) and what to do; the enums of Press and Select say
// what came of the press or the selection; a plug-in's own results are passed on as they are.
// Whatever a plug-in does, breaches of the contract included, is in the journal (Journal()).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/config_document.h"
#include "framework/menu_screen.h"
#include "host/shell/host_menu.h"
#include "host/shell/journal.h"
#include "host/shell/screen_library.h"
#include "host/shell/shell_services.h"
#include "host/shell/shell_settings.h"

namespace host {

class GameShell {
public:
    explicit GameShell(ShellOptions options);
    ~GameShell();
    GameShell(const GameShell&) = delete;
    GameShell& operator=(const GameShell&) = delete;

    // ---- opening and closing ----------------------------------------------------------------

    // Binds the host's framework, makes the code page active (the option's, else the settings'),
    // reads the catalogues, the options and the pilot roster, and finds every screen's library and
    // menu document. 1 when open; 0 with a message (a --plugin for a name no screen uses is
    // refused too). Catalogue entries and folders the shell can go on without are warnings in
    // the journal.
    [[nodiscard]] int Open(ShellSettings settings, std::string* error);
    bool IsOpen() const { return opened_; }
    // Leaves the screen, drops the documents, gives the code page back and unbinds; memory the
    // shell itself left allocated is an error in the journal. Later calls do nothing.
    void Close();

    // ---- screens ----------------------------------------------------------------------------

    // Leaves the loaded screen and loads `name` (empty: the start screen): builds its host menu,
    // loads its library and calls InitMenuCode. 0 with a message for an unknown screen (with the
    // nearest name and the list), a menu document in error or a library that does not load.
    [[nodiscard]] int LoadScreen(const std::string& name, std::string* error);
    // ExitMenuCode, the contract check of the screen's end (reported in the journal), the library
    // closed, and the current pilot's file written when it is missing (WriteCurrentPilotFile).
    // Nothing when no screen is loaded. Every way a screen ends (another screen loaded, a result
    // that leaves or flies, Close) leaves it so.
    void LeaveScreen();
    // `watcher` is told whenever the loaded screen changes, and with the settings of a screen
    // just before its library loads (its start-up code runs then; none otherwise), as a crash
    // report needs. Every watcher added is told, in the order added.
    void WatchScreens(std::function<void(const ScreenConfig* loading)> watcher) {
        watchers_.push_back(std::move(watcher));
    }

    // ---- input ------------------------------------------------------------------------------

    enum class Pressed { kNoSuchButton, kIgnored, kPressed };
    // The player presses button `id` (kind 2 or 3): a disabled or hidden one is ignored (a note
    // in the journal); otherwise it becomes the active control, the screen gets an input event
    // of kind 3, and when the button shows a page (Page= in the menu document) and the screen is
    // still there, the shell shows that page and calls Update.
    Pressed Press(int32_t id);
    enum class Selected { kNoSuchList, kNoSuchRow, kIgnored, kSent };
    // The player selects `row` (from 0) of list `list` of sub-menu `subMenu`: in a disabled list
    // it is ignored (a note); otherwise the row becomes the selected one and the shell sends the
    // list's command to the screen.
    Selected Select(int32_t subMenu, int32_t list, int32_t row);
    // The control an input event is aimed at from now on (the host menu's active control).
    void SetActiveControl(int32_t id);
    // An input event to the screen; HandleInput's answer (0 without a screen).
    int32_t SendEvent(int32_t kind, int32_t code, int32_t flags);
    // The shell shows page `index`, then calls Update.
    void ShowPage(int32_t index);
    void Update();
    // Activate(flag) and Command(code) on the screen; the screen's answer (0 without one).
    int32_t Activate(int32_t flag);
    int32_t Command(int32_t code);
    // From now on LastPosted is empty and MissionsCreated 0, until the next input (a driver's
    // step that is no input).
    void ForgetLastInput();
    // The results the last input posted, in order, and the missions it created.
    const std::vector<std::pair<int32_t, int32_t>>& LastPosted() const { return lastPosted_; }
    int MissionsCreated() const { return missionsCreated_; }

    // ---- between screens --------------------------------------------------------------------

    // Writes the current pilot's file when the roster names one that does not exist, as the game
    // does once the pilot exists (pilot_files.h): every screen left does it, and a driver may ask
    // for it earlier. 1 when a file was written.
    int WriteCurrentPilotFile();
    // The plug-ins' allocations and frees since the last call, as one line of the journal (a
    // driver calls it before it shows a step's journal).
    void RecordMemoryActivity();

    // ---- state ------------------------------------------------------------------------------

    ShellServices& Services() { return services_; }
    const ShellServices& Services() const { return services_; }
    host::Journal& Journal() { return services_.journal; }
    const host::Journal& Journal() const { return services_.journal; }
    // The loaded screen's menu and screen; none when no screen is loaded.
    HostMenu* Menu() { return menu_.get(); }
    const HostMenu* Menu() const { return menu_.get(); }
    MenuScreen* Screen() { return screen_; }
    // The loaded screen's name; empty when none is loaded.
    const std::string& CurrentScreen() const { return screenName_; }
    // The loaded screen's library; empty when none is loaded.
    std::filesystem::path LibraryPath() const;
    const ShellSettings& Settings() const { return settings_; }
    // The screen of that name (letter case ignored), or none.
    const ScreenConfig* FindScreen(const std::string& name) const {
        return settings_.FindScreen(name);
    }
    // The screens of the settings, "Main, SingleMission".
    std::string ScreenNames() const;
    // That no screen is named `name`, with the nearest name and the list, as LoadScreen says it.
    std::string UnknownScreen(const std::string& name) const;
    const std::filesystem::path& GameDir() const { return options_.gameDir; }
    // A plug-in-style path of the game folder ("menus\main.ini") on this system.
    std::filesystem::path GamePath(const std::string& relative) const;

private:
    // One input: what it posted is followed unless it left or changed the screen.
    template <typename Body> auto AsInput(Body body);
    int Load(const std::string& requested, std::string* error);
    void Leave();
    int32_t Deliver(int32_t kind, int32_t code, int32_t flags);
    void CallUpdate();
    // The screen's Activate or Command with `value`, journaled as "name(value) -> result".
    int32_t Call(const char* name, int32_t (MenuScreen::*operation)(int32_t), int32_t value);
    void FollowResults(size_t firstNew);
    void Watch(const ScreenConfig* loading = nullptr);

    ShellOptions options_;
    ShellSettings settings_;
    ShellServices services_;
    bool bound_ = false;
    bool opened_ = false;
    bool closed_ = false;
    int codePageBefore_ = -1; // the process's code page before Open changed it

    ConfigDocument menuDocument_; // lent by MNU
    std::unique_ptr<HostMenu> menu_;
    std::unique_ptr<ScreenLibrary> library_;
    MenuScreen* screen_ = nullptr;
    std::string screenName_;
    std::vector<std::function<void(const ScreenConfig*)>> watchers_;

    std::vector<std::pair<int32_t, int32_t>> lastPosted_;
    int missionsCreated_ = 0;
};

} // namespace host
