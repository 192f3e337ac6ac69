// A menuhost session: one game folder, the services over it, at most one loaded screen
// (plug-in) at a time, and the driver that runs steps from a script or a person.
//
// Game folder settings, menuhost.ini (every section optional except at least one screen):
//   [Display]          Width=640  Height=480
//   [System]           CodePage=0|932|936|949|950   the code page the game runs in (0: the
//                      single-byte default), set before any plug-in loads; --codepage wins
//   [Folders]          Options=options.ini  Roster=pilots\roster.ini  Pilots=pilots
//                      Missions=missions  Text=text
//   [Start]            Screen=<the screen "load" opens without a name; default the first>
//   [Screen <Name>]    Plugin=<library name (portico) or path>  Menu=<menu document>
//                      On <kind>,<value>=<what a posted result does>: the name of another
//                      screen (leave this one, load that one), "exit" (leave the screen),
//                      "fly" (the shell would fly the current mission: leave the screen),
//                      "stay" (nothing). A result without an entry stays.
//
// Steps and expectations: see host/steps.cpp and host/expectations.cpp, one table each (help
// prints them). A failed expectation makes the exit status 1.
//
// Exit status of a run: 0 clean, 1 contract breach, shell error or failed expectation, 2 bad input
// (usage, game folder, script); a crash ends the process of the fault itself (see ReportCrashes).
// One Session at a time per process (the host's framework binding is process-wide).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/menu_screen.h"
#include "host/data/game_data.h"
#include "host/shell/display_service.h"
#include "host/shell/file_service.h"
#include "host/shell/game_data_services.h"
#include "host/shell/host_menu.h"
#include "host/shell/journal.h"
#include "host/shell/memory_service.h"
#include "host/shell/menu_manager_service.h"
#include "host/shell/options_service.h"
#include "host/shell/service_registry.h"
#include "host/shell/system_services.h"
#include "host/shell/text_service.h"

namespace host {

constexpr int kExitOk = 0;
constexpr int kExitBreach = 1;
constexpr int kExitBadInput = 2;

// How much of the contract journal is printed after each step. Breaches, shell errors and
// failed expectations are printed at every level, and the journal itself (expectations, the
// contract check, the "journal" step) is always complete.
enum class JournalLevel {
    kNone,    // nothing but those
    kSummary, // one line a step counting the calls per service, and the shell's own notes
    kFull,    // every call
};

// What a piece of output is, for colour on a terminal.
enum class Ink { kPlain, kTitle, kStep, kProblem, kGood, kMuted, kSelected };

struct SessionOptions {
    std::filesystem::path gameDir; // the folder worked on (a scratch copy or --data)
    std::vector<std::filesystem::path> pluginDirs; // searched for "<name>.so" / "<name>.dll"
    std::map<std::string, std::filesystem::path> pluginFiles; // name -> library, first choice
    std::ostream* out = nullptr;                              // view and journal; none: silent
    bool viewEachStep = true;
    JournalLevel journal = JournalLevel::kFull;
    bool color = false; // ANSI colours in the view and the journal
    int codePage = -1;  // --codepage: the process's code page; -1: menuhost.ini's, else as it is
};

struct ScreenConfig {
    std::string name;
    std::string plugin;
    std::string menu;
    int pluginLine = 0; // lines of menuhost.ini, for messages
    int menuLine = 0;
    std::filesystem::path library; // Plugin= resolved when the folder is opened
    std::map<std::pair<int32_t, int32_t>, std::string> results;
};

class Session {
public:
    explicit Session(SessionOptions options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Reads menuhost.ini, the options, the roster and the catalogues, and finds every screen's
    // plug-in library and menu document. 0 with a message naming the file, the line and what to
    // do; a --plugin for a name no screen uses is refused too. A session that did not open
    // prints no contract check at Finish (nothing ran) and ends with kExitBadInput.
    int Open(std::string* error);

    // One step; returns kExitOk, kExitBreach (a failed expectation) or kExitBadInput. `where`
    // names the step in messages ("main.tour:12").
    int RunStep(const std::string& line, const std::string& where);
    // Runs every line; stops at bad input. Interactive: a person types after a "> " prompt
    // (typed steps are not echoed, a mistake never stops the session, the end of input ends
    // the prompt's line).
    int RunStream(std::istream& in, const std::string& name, bool interactive);
    // The same with lines from `next` (false at the end of input), which prompts by itself.
    int RunLines(const std::function<bool(std::string*)>& next, const std::string& name,
                 bool interactive);
    // Leaves the screen, checks the contract one last time and prints the summary; the exit
    // status of the whole session.
    int Finish();
    // Writes out what the session has said so far (its output is buffered between steps); a
    // crash report calls it first.
    void FlushOutput();
    // From now on a fault of the process (a plug-in's, or menuhost's own) is reported before the
    // process dies of it: the crashing step's journal is written out in full with everything
    // buffered, then one line on standard error names the fault, the step and the loaded
    // plug-in. The exit stays the fault's (signal or exception code). Until the session ends;
    // one session at a time.
    void ReportCrashes();

    int LoadScreen(const std::string& name, std::string* error);
    void LeaveScreen();
    int SendEvent(int32_t kind, int32_t code, int32_t flags);
    // Writes the current pilot's file (a PilotRecord from the options' names) when the roster
    // names one that does not exist. 1 when a file was written.
    int WriteCurrentPilotFile();

    // State, for the view and for tests.
    const std::string& CurrentScreen() const { return screenName_; }
    HostMenu* Menu() { return menu_.get(); }
    MenuScreen* Screen() { return screen_; }
    Journal& Log() { return journal_; }
    HostMemory& Memory() { return memory_; }
    HostFiles& Files() { return files_; }
    HostDisplay& Display() { return display_; }
    HostMenuManager& MenuManager() { return manager_; }
    JournaledMissions* Missions() { return missions_.get(); }
    GameData& Data() { return data_; }
    // Results posted during the last step that drove the screen.
    const std::vector<std::pair<int32_t, int32_t>>& LastPosted() const { return lastPosted_; }
    // Missions the last step created.
    int CreatedInStep() const { return createdInStep_; }
    // The screens of menuhost.ini, "Main, SingleMission".
    std::string ScreenNames() const;
    // Prints to the session's output; Paint() colours a text when colour is on.
    void Say(const std::string& text);
    std::string Paint(const std::string& text, Ink ink) const;
    int FailedExpectations() const { return failedExpectations_; }
    // The library of the loaded screen; empty when none is loaded.
    std::filesystem::path LibraryPath() const;
    std::string RenderView();
    static std::string HelpText();

private:
    struct Plugin;
    int ReadSettings(std::string* error);
    int ResolveScreens(std::string* error);
    int LoadDocument(const std::string& relative, int addMissing, ConfigDocument* doc,
                     bool* complete, std::string* error);
    void WarnWhenFoldersLeaveNoRoom();
    std::filesystem::path FindPlugin(const std::string& plugin, std::string* looked) const;
    void ShowJournal();
    void FollowResults(size_t firstNew);
    int Expect(const std::vector<std::string>& args, const std::string& where);
    int Fail(const std::string& where, const std::string& what);
    const ScreenConfig* FindScreen(const std::string& name) const;
    std::string Native(const std::string& relative) const;
    // Where the session is, for a crash report (crash_report.cpp): kept ready as plain bytes,
    // since the report is made while the process is faulting. No-ops until ReportCrashes.
    struct CrashNote {
        char step[640] = "";    // " in step main.tour:3 \"load Main\""
        char screen[1280] = ""; // ", in the screen Main (plug-in portico, its library)"
        char tail[1280] = "";   // what to do, and the game folder
        char line[4096] = "";   // the report, made at the fault
        volatile int stage = 0; // 1: writing out the journal; 2: the line written
    };
    // `where` of the step and its line; an empty `where` is the end of the session.
    void NoteStepForCrash(const std::string& where, const std::string& line);
    // The loaded screen, or the one whose library is `loading`.
    void NoteScreenForCrash(const ScreenConfig* loading = nullptr);
    static void ReportCrash(const char* what, int again, void* context);

    SessionOptions options_;
    Journal journal_;
    HostMemory memory_;
    HostFiles files_;
    HostDisplay display_;
    HostMenuManager manager_;
    HostOptions optionsService_;
    std::unique_ptr<HostText> text_;
    HostApp app_;
    HostDebug debug_;
    HostLibraries libraries_;
    HostRandom random_;
    GameData data_;
    std::unique_ptr<JournaledObjects> objects_;
    std::unique_ptr<JournaledTerrains> terrains_;
    std::unique_ptr<JournaledMissions> missions_;
    ServiceRegistry shell_;
    InternalShell internal_;
    bool bound_ = false;

    ConfigDocument optionsDoc_;
    ConfigDocument rosterDoc_;
    ConfigDocument menuDoc_;
    std::unique_ptr<HostMenu> menu_;

    std::vector<ScreenConfig> screens_;
    std::string startScreen_;
    std::string optionsFile_ = "options.ini";
    std::string rosterFile_ = "pilots\\roster.ini";
    std::string pilotFolder_ = "pilots";
    std::string missionFolder_ = "missions";
    std::string textFolder_ = "text";

    std::unique_ptr<Plugin> plugin_;
    MenuScreen* screen_ = nullptr;
    std::string screenName_;
    std::vector<std::pair<int32_t, int32_t>> lastPosted_;
    int createdBefore_ = 0;
    int createdInStep_ = 0;
    int failedExpectations_ = 0;
    int codePage_ = -1;       // from menuhost.ini; -1: not given
    int codePageBefore_ = -1; // the process's code page before Open changed it
    bool badInput_ = false;
    bool finished_ = false;
    bool opened_ = false;
    bool interactive_ = false;
    std::unique_ptr<CrashNote> crashNote_; // none: crashes are not reported
};

// The help of the steps and of the expectations, made from their tables.
std::string StepsHelp();
std::string ExpectationsHelp();

// Splits a step line into words; double quotes group words with spaces ("" is an empty word).
std::vector<std::string> SplitStep(const std::string& line);

} // namespace host
