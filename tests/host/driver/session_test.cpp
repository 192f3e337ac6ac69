// The session: its settings file, its driver steps and expectations, and the contract check
// against deliberately faulty plug-ins.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "platform/platform.h"
#include "tests/host/game_folder.h"

namespace host {
namespace {

TEST(SplitStepTest, QuotesGroupWordsAndHashStartsAComment) {
    EXPECT_EQ(SplitStep("expect value f.ini S K \"Ilona Varga\" # note"),
              (std::vector<std::string>{"expect", "value", "f.ini", "S", "K", "Ilona Varga"}));
    EXPECT_EQ(SplitStep("  select 6 2 \"\"\r"), (std::vector<std::string>{"select", "6", "2", ""}));
    EXPECT_TRUE(SplitStep("# only a comment").empty());
    // Which words were quoted: a quoted number is a text.
    EXPECT_EQ(SplitStep("select 6 1 \"1967\" 12").quoted,
              (std::vector<bool>{false, false, false, true, false}));
}

TEST(SessionSettingsTest, BadSettingsAreRefusedWithFileAndLine) {
    struct Case {
        const char* name;
        const char* text;
        const char* message; // found in the error
    } cases[] = {
        {"unknown section", "[Screen Main]\nPlugin=p\nMenu=m\n[Extra]\n",
         "menuhost.ini:4: unknown section [Extra]"},
        {"bad width", "[Display]\nWidth=wide\n",
         "menuhost.ini:2: [Display] takes Width and Height"},
        {"no screen", "[Display]\nWidth=800\n", "no [Screen <name>] section"},
        {"screen without menu", "[Screen Main]\nPlugin=portico\n",
         "menuhost.ini:1: [Screen Main] needs"},
        {"bad result entry", "[Screen Main]\nPlugin=p\nMenu=m\nOn 3=Main\n",
         "menuhost.ini:4: a result entry reads"},
        {"result to nowhere", "[Screen Main]\nPlugin=p\nMenu=m\nOn 3,3=Nowhere\n",
         "sends result (3, 3) to Nowhere"},
        {"syntax", "[Screen Main\n", "menuhost.ini:1:"},
        {"code page not a number", "[System]\nCodePage=sjis\n[Screen Main]\nPlugin=p\nMenu=m\n",
         "menuhost.ini:2: [System] takes CodePage=0 (single-byte), 932, 936, 949 or 950"},
        {"code page unknown", "[System]\nCodePage=12345\n[Screen Main]\nPlugin=p\nMenu=m\n",
         "code page 12345 cannot be made active"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder folder;
        folder.Write("menuhost.ini", c.text);
        SessionOptions options;
        options.gameDir = folder.Root();
        Session session(options);
        std::string error;
        EXPECT_EQ(session.Open(&error), 0);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// The code page comes from --codepage, else from menuhost.ini, and is the process's from Open to
// Finish; with neither, the process keeps its own.
TEST(SessionSettingsTest, CodePageFromTheOptionOrTheSettings) {
    struct Case {
        const char* name;
        const char* setting; // [System] CodePage=, or none
        int option;          // --codepage, or -1
        int active;          // -1: the process's own
    } const cases[] = {
        {"neither", nullptr, -1, -1},        {"settings", "936", -1, 936},
        {"option wins", "936", 950, 950},    {"option back to single-byte", "932", 0, 0},
        {"option alone", nullptr, 949, 949},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder folder;
        if (c.setting != nullptr) {
            folder.Write("menuhost.ini", "[System]\nCodePage=" + std::string(c.setting) + "\n" +
                                             folder.Read("menuhost.ini"));
        }
        SessionOptions options;
        options.gameDir = folder.Root();
        options.pluginFiles = {{"portico", PORTICO_PLUGIN}, {"sortie", SORTIE_PLUGIN}};
        options.codePage = c.option;
        const int own = platform::ActiveCodePage();
        Session session(options);
        std::string error;
        ASSERT_EQ(session.Open(&error), 1) << error;
        EXPECT_EQ(platform::ActiveCodePage(), c.active >= 0 ? c.active : own);
        EXPECT_EQ(session.Finish(), kExitOk);
        EXPECT_EQ(platform::ActiveCodePage(), own);
    }
}

TEST(SessionSettingsTest, UnreadableRosterIsNeverLentNorOverwritten) {
    GameFolder folder;
    const std::string broken = "[Pilot001]\nPilotID=1\nthis line has no equals sign\n";
    folder.Write("pilots/roster.ini", broken);
    SessionOptions options;
    options.gameDir = folder.Root();
    {
        Session session(options);
        std::string error;
        EXPECT_EQ(session.Open(&error), 0);
        EXPECT_NE(error.find("roster.ini:3:"), std::string::npos) << error;
    }
    EXPECT_EQ(folder.Read("pilots/roster.ini"), broken);
}

// Every screen's library and menu document are found when the folder is opened, so a session
// never runs another build than the one asked for, and a missing file is no silent success.
TEST(SessionLoadingTest, MissingLibrariesAndMenusAreRefusedAtOpen) {
    struct Case {
        const char* name;
        std::map<std::string, std::filesystem::path> plugins;
        const char* removed; // a file of the game folder removed first, or none
        const char* message;
    } cases[] = {
        {"library not found",
         {{"portico", PORTICO_PLUGIN}},
         nullptr,
         "menuhost.ini:5: screen SingleMission: Plugin=sortie is not built or not found"},
        {"given library missing",
         {{"portico", "/nowhere/portico.so"}, {"sortie", SORTIE_PLUGIN}},
         nullptr,
         "--plugin portico=/nowhere/portico.so: no such file"},
        {"unknown plug-in name",
         {{"portico", PORTICO_PLUGIN}, {"sortie", SORTIE_PLUGIN}, {"sorty", SORTIE_PLUGIN}},
         nullptr,
         "no screen of the game folder's menuhost.ini uses a plug-in named sorty; its plug-ins "
         "are portico, sortie"},
        {"menu missing",
         {{"portico", PORTICO_PLUGIN}, {"sortie", SORTIE_PLUGIN}},
         "menus/single.ini",
         "menuhost.ini:6: screen SingleMission: Menu=menus\\single.ini: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder folder;
        folder.Write("menuhost.ini", "[Screen Main]\nPlugin=portico\nMenu=menus\\main.ini\n"
                                     "[Screen SingleMission]\nPlugin=sortie\n"
                                     "Menu=menus\\single.ini\n");
        if (c.removed != nullptr) {
            std::filesystem::remove(folder.Path(c.removed));
        }
        std::ostringstream out;
        SessionOptions options;
        options.gameDir = folder.Root();
        options.pluginFiles = c.plugins;
        options.out = &out;
        Session session(options);
        std::string error;
        EXPECT_EQ(session.Open(&error), 0);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // Nothing ran, so nothing may claim a clean contract check.
        EXPECT_EQ(session.Finish(), kExitBadInput);
        EXPECT_EQ(out.str(), "");
    }
}

// Mistakes are answered with what is wrong and what would be right (worded for a script: these
// steps come from no prompt).
TEST(SessionDriverTest, MistakesAreAnsweredWithSuggestionsAndTheChoices) {
    struct Case {
        const char* step;
        const char* message;
    } cases[] = {
        {"pres 2", "t:1: unknown step \"pres\"; did you mean press? menuhost --help lists the "
                   "steps"},
        {"expcet screen Main", "did you mean expect?"},
        {"frobnicate", "unknown step \"frobnicate\"; menuhost --help lists the steps"},
        {"press 99", "the menu has no button 99; its buttons: 1 Exit, 2 Instant Action, 3 "},
        {"load Mian", "no screen named Mian in menuhost.ini; did you mean Main? its screens are "
                      "Main, SingleMission"},
        {"key", "usage: key CODE [FLAGS]  (a key event"},
        {"expect valeu a b c d", "unknown expectation \"valeu\"; did you mean value? (checks: "},
        {"expect posted 3", "usage: expect posted KIND VALUE  (the last step posted"},
        {"select 6 1 0", "sub-menu 6 has no list 1; the menu has no lists"},
    };
    GameFolder folder;
    std::ostringstream out;
    auto session = OpenSession(folder, PORTICO_PLUGIN, &out);
    ASSERT_EQ(session->RunStep("load Main", "t:0"), kExitOk);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        out.str("");
        EXPECT_EQ(session->RunStep(c.step, "t:1"), kExitBadInput);
        EXPECT_NE(out.str().find(c.message), std::string::npos) << out.str();
    }
    out.str("");
    session->Shell().LeaveScreen();
    EXPECT_EQ(session->RunStep("press 2", "t:2"), kExitBadInput);
    EXPECT_NE(out.str().find("t:2: press needs a screen and none is loaded; start with: load "
                             "[SCREEN] (screens: Main, SingleMission)"),
              std::string::npos)
        << out.str();
}

// The journal level changes what is printed, never what is checked: breaches and failed
// expectations are printed, counted and decide the exit status at every level.
TEST(SessionJournalTest, EveryLevelChecksTheSameAndShowsWhatStandsOut) {
    struct Case {
        const char* name;
        JournalLevel level;
        bool color;
        bool calls;   // every call printed
        bool summary; // one counting line a step
    } cases[] = {
        {"none", JournalLevel::kNone, false, false, false},
        {"summary", JournalLevel::kSummary, false, false, true},
        {"full", JournalLevel::kFull, false, true, false},
        {"summary in colour", JournalLevel::kSummary, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder folder;
        std::ostringstream out;
        SessionOptions options;
        options.gameDir = folder.Root();
        options.pluginFiles = {{"portico", FAULTY_SKIP_RELEASE_PLUGIN}, {"sortie", SORTIE_PLUGIN}};
        options.out = &out;
        options.viewEachStep = false;
        options.journal = c.level;
        options.color = c.color;
        Session session(options);
        std::string error;
        ASSERT_EQ(session.Open(&error), 1) << error;
        std::istringstream script("load Main\nexpect screen Nowhere\nleave\n");
        EXPECT_EQ(session.RunStream(script, "t.tour", false), kExitBreach);
        EXPECT_EQ(session.Finish(), kExitBreach);
        EXPECT_EQ(session.FailedExpectations(), 1);
        EXPECT_EQ(session.Shell().Journal().Breaches().size(), 1u);
        const std::string text = out.str();
        const std::string red = c.color ? "\x1b[1;31m" : "";
        EXPECT_NE(text.find(red + "  | EXPECT FAILED t.tour:2: the screen is Main"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find(red + "  | BREACH faulty_skip_release did not release MMG"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find(red + "== contract check: 1 breach(es)"), std::string::npos) << text;
        EXPECT_EQ(text.find("AcquireService(MMG)") != std::string::npos, c.calls) << text;
        EXPECT_EQ(text.find("call(s): ") != std::string::npos, c.summary) << text;
        EXPECT_EQ(text.find("\x1b[") != std::string::npos, c.color) << text;
        EXPECT_NE(
            session.RenderView().find(red + "   !! so far: 1 breach(es), 1 failed expectation(s)"),
            std::string::npos)
            << session.RenderView();
        if (c.summary) {
            // The leave step's line names its breach.
            EXPECT_NE(text.find("; 1 BREACH(ES)"), std::string::npos) << text;
        }
    }
}

// A row is chosen by its index (an unquoted number) or by its text (anything else; always when
// quoted): exactly first, then ignoring letter case. A text two rows share, or no row has, is
// refused with what would choose. The sample game's setup page lists the years 1958 to 1975,
// two aircraft named Swift (rows 7 and 8) and the times of day with Dusk at row 6.
TEST(SessionRowChoiceTest, QuotedTextsAndUnquotedIndexesChooseRows) {
    struct Case {
        const char* name;
        const char* step;
        int list;
        int selected;        // the list's selected row after the step; -1: refused
        const char* message; // found in what the session says when refused
    } const cases[] = {
        {"a quoted number is a row's text", "select 6 1 \"1967\"", 1, 9, nullptr},
        {"an unquoted number is an index", "select 6 1 3", 1, 3, nullptr},
        {"an index past the rows", "select 6 1 1967", 1, -1,
         "list 1 of sub-menu 6 has no row 1967; give a row's index (0 to 17) or its text in "
         "quotes; row 9 reads \"1967\": select 6 1 \"1967\""},
        {"exact text", "select 6 5 Dusk", 5, 6, nullptr},
        {"text ignoring case", "select 6 5 dusk", 5, 6, nullptr},
        {"quoted text ignoring case", "select 6 2 \"SEA HAWK\"", 2, 4, nullptr},
        {"two rows with the text", "select 6 2 Swift", 2, -1,
         "list 2 of sub-menu 6 has 2 rows \"Swift\": rows 7 and 8; choose one by its index, e.g. "
         "select 6 2 7"},
        {"two rows ignoring case", "select 6 2 \"swift\"", 2, -1,
         "list 2 of sub-menu 6 has 2 rows \"swift\": rows 7 and 8"},
        {"the second of two by its index", "select 6 2 8", 2, 8, nullptr},
        {"no row: the nearest suggested", "select 6 5 dsk", 5, -1,
         "list 5 of sub-menu 6 has no row \"dsk\"; nearest: 6 \"Dusk\"; give a row's index (0 to "
         "7) or its text in quotes"},
        {"no row and none near", "select 6 5 \"zzzzzzzz\"", 5, -1,
         "list 5 of sub-menu 6 has no row \"zzzzzzzz\"; give a row's index (0 to 7) or its text in "
         "quotes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder folder;
        std::ostringstream out;
        auto session = OpenSession(folder, PORTICO_PLUGIN, &out);
        ASSERT_EQ(session->RunStep("load SingleMission", "t:1"), kExitOk) << out.str();
        const HostControl* list = session->Shell().Menu()->SubMenu(6)->Find(c.list, kKindList);
        ASSERT_NE(list, nullptr);
        const int32_t before = list->selected;
        out.str("");
        EXPECT_EQ(session->RunStep(c.step, "t:2"), c.selected >= 0 ? kExitOk : kExitBadInput)
            << out.str();
        if (c.selected >= 0) {
            EXPECT_EQ(list->selected, c.selected);
        } else {
            EXPECT_EQ(list->selected, before) << "a refused choice selects nothing";
            EXPECT_NE(out.str().find(std::string("t:2: ") + c.message), std::string::npos)
                << out.str();
        }
    }
}

TEST(SessionDriverTest, StepsReportBadInputAndFailedExpectations) {
    GameFolder folder;
    std::ostringstream out;
    auto session = OpenSession(folder, PORTICO_PLUGIN, &out);
    struct Case {
        const char* step;
        int status;
    } cases[] = {
        {"press 2", kExitBadInput}, // nothing loaded yet
        {"load Nowhere", kExitBadInput},
        {"load Main", kExitOk},
        {"pres 2", kExitBadInput},
        {"press 42", kExitBadInput},
        {"select 6 1 0", kExitBadInput}, // the main menu has no sub-menus
        {"expect value pilots\\roster.ini CurrentPilot PilotID 1", kExitOk},
        {"expect value pilots\\roster.ini CurrentPilot PilotID 2", kExitBreach},
        {"expect file pilots\\roster.ini", kExitOk},
        {"expect nofile pilots\\roster.ini", kExitBreach},
        {"expect crlf pilots\\roster.ini", kExitOk},
        {"expect crlf menus\\main.ini", kExitBreach}, // written with LF
        {"expect screen Main", kExitOk},
        {"expect frobnicate", kExitBadInput},
        {"press 4", kExitOk},
        {"expect posted 3 4", kExitOk},
        {"expect posted 3 3", kExitBreach},
        {"expect mission created", kExitBreach},
        {"expect clean", kExitOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(session->RunStep(c.step, "test:1"), c.status) << out.str();
    }
    EXPECT_EQ(session->FailedExpectations(), 5);
    EXPECT_EQ(session->Finish(), kExitBadInput);
}

TEST(SessionDriverTest, ViewShowsButtonsLabelsTheLibraryAndMissionControl) {
    GameFolder folder;
    auto session = OpenSession(folder, PORTICO_PLUGIN);
    ASSERT_EQ(session->RunStep("load Main", "test"), kExitOk);
    const std::string view = session->RenderView();
    const std::string library =
        std::filesystem::absolute(PORTICO_PLUGIN).lexically_normal().string();
    for (const std::string& part :
         {std::string("== Main  \"Main Menu\"\n"), "   library " + library + "\n",
          std::string("[2 Instant Action]"), std::string("label \"v07.05.05\" at 637,478\n"),
          std::string("mission control: \"MC_INSTANT_ACTION\"")}) {
        SCOPED_TRACE(part);
        EXPECT_NE(view.find(part), std::string::npos) << view;
    }
    EXPECT_EQ(view.find("\x1b["), std::string::npos) << "colour without a terminal";
    EXPECT_EQ(session->Finish(), kExitOk);
}

// The single-mission screen has a start control and sub-menus on two pages: the page on screen
// is shown row by row, the other sub-menu in one line.
TEST(SessionDriverTest, ViewShowsThePageOnScreenInFullAndHiddenSubMenusInOneLine) {
    GameFolder folder;
    auto session = OpenSession(folder, PORTICO_PLUGIN);
    ASSERT_EQ(session->RunStep("load SingleMission", "test"), kExitOk);
    const std::string view = session->RenderView();
    const int32_t page = session->Shell().Menu()->currentPage;
    HostPage* shown = session->Shell().Menu()->SubMenuShowingPage(page);
    ASSERT_NE(shown, nullptr) << view;
    EXPECT_NE(view.find(Format("   page %d is on screen\n   sub-menu %d \"", page, shown->id)),
              std::string::npos)
        << view;
    EXPECT_NE(view.find("[5 Fly: start control, "), std::string::npos) << view;
    for (const auto& sub : session->Shell().Menu()->pages) {
        if (sub.get() == shown) {
            continue;
        }
        SCOPED_TRACE(sub->caption);
        const std::string line = Format("   hidden sub-menu %d \"%s\" (page %d): ", sub->id,
                                        sub->caption.c_str(), sub->pageIndex);
        const size_t at = view.find(line);
        ASSERT_NE(at, std::string::npos) << view;
        // One line: the next line is no row of its lists.
        const size_t next = view.find('\n', at) + 1;
        EXPECT_NE(view.compare(next, 6, "      "), 0) << view;
    }
    EXPECT_EQ(session->Finish(), kExitOk);
}

// Pictures: the picture step writes SVG or a page by the extension, a relative file in the game
// folder; --picture keeps one page current after every step, with a stamp that changes.
TEST(SessionPictureTest, PictureStepAndThePageKeptCurrent) {
    GameFolder folder;
    std::ostringstream out;
    SessionOptions options;
    options.gameDir = folder.Root();
    options.pluginFiles = {{"portico", PORTICO_PLUGIN}, {"sortie", SORTIE_PLUGIN}};
    options.out = &out;
    options.viewEachStep = false;
    options.picturePage = folder.Path("live/screen.html");
    Session session(options);
    std::string error;
    ASSERT_EQ(session.Open(&error), 1) << error;
    const std::string stampBefore = folder.Read("live/screen.html.stamp.js");
    EXPECT_NE(folder.Read("live/screen.html").find("No screen loaded"), std::string::npos);
    struct Case {
        const char* step;
        int status;
        const char* file;  // written, relative to the game folder
        const char* holds; // in the file, or in the output for a refusal
    } cases[] = {
        {"picture pictures/none.svg", kExitOk, "pictures/none.svg", "No screen loaded"},
        {"load Main", kExitOk, nullptr, nullptr},
        {"picture pictures/main.svg", kExitOk, "pictures/main.svg", ">v07.05.05</text>"},
        {"picture Main.HTML", kExitOk, "Main.HTML", "<!DOCTYPE html>"},
        {"picture shot.png", kExitBadInput, nullptr, "a picture is a .svg or .html file"},
        {"picture options.ini/x.svg", kExitBadInput, nullptr, "cannot write the picture"},
        {"picture", kExitBadInput, nullptr, "usage: picture FILE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        out.str("");
        EXPECT_EQ(session.RunStep(c.step, "test:1"), c.status) << out.str();
        if (c.file != nullptr) {
            EXPECT_NE(folder.Read(c.file).find(c.holds), std::string::npos);
            EXPECT_NE(out.str().find("picture: " + folder.Path(c.file).string()), std::string::npos)
                << out.str();
        } else if (c.holds != nullptr) {
            EXPECT_NE(out.str().find(c.holds), std::string::npos) << out.str();
        }
    }
    EXPECT_FALSE(folder.Exists("options.ini.tmp"));
    EXPECT_NE(folder.Read("live/screen.html").find("Main Menu"), std::string::npos);
    EXPECT_NE(folder.Read("live/screen.html.stamp.js"), stampBefore);
    EXPECT_NE(folder.Read("live/screen.html").find("screen.html.stamp.js"), std::string::npos);
    EXPECT_EQ(session.Finish(), kExitBadInput); // the refused steps
}

TEST(SessionDriverTest, PromptReadsStepsUntilQuitAndKeepsGoingAfterMistakes) {
    GameFolder folder;
    std::ostringstream out;
    auto session = OpenSession(folder, PORTICO_PLUGIN, &out);
    std::istringstream typed("help\nfly away\nload Main\nquit\nleave\n");
    EXPECT_EQ(session->RunStream(typed, "prompt", true), kExitOk);
    const std::string text = out.str();
    EXPECT_EQ(text.rfind("> ", 0), 0u);
    EXPECT_NE(text.find("\n  load [SCREEN] "), std::string::npos);
    EXPECT_EQ(text.find("-- load Main"), std::string::npos) << "typed steps are not echoed";
    EXPECT_NE(text.find("prompt:2: unknown step \"fly\"; type help for the list"),
              std::string::npos);
    EXPECT_EQ(session->Shell().CurrentScreen(), "Main"); // "leave" came after quit
    EXPECT_EQ(session->Finish(), kExitOk); // a typing mistake at the prompt is no failure
}

// A script is read and checked whole before its first step runs: a mistake anywhere, its last
// line too, runs nothing and is told on the error stream as FILE:LINE: what is wrong; what to do,
// every mistake of the script at once.
TEST(SessionScriptTest, AMistakeAnywhereRunsNothing) {
    struct Case {
        const char* name;
        const char* script;
        std::vector<const char*> errors; // each a line of the error stream, in order
    } const cases[] = {
        {"unknown step on the last line",
         "load Main\npress 3\nfly away\n",
         {"t.tour:3: unknown step \"fly\"; menuhost --help lists the steps"}},
        {"a word missing on the last line, no line end",
         "load Main\npress 3\nselect 6 2",
         {"t.tour:3: select needs ROW|\"TEXT\"; usage: select SUB LIST ROW|\"TEXT\"  (the player "
          "selects a row; the shell sends the list's command)"}},
        {"a word too many",
         "load Main\nleave now\n",
         {"t.tour:2: leave takes no word after it; \"now\" is one word too many; usage: leave  "
          "(ExitMenuCode, the contract check, unload)"}},
        {"no number where one belongs",
         "load Main\npress two\n",
         {"t.tour:2: press takes a number for ID there, not \"two\"; usage: press ID  (the player "
          "presses button ID (input event kind 3))"}},
        {"a fixed word mistyped",
         "failio 3 of\n",
         {"t.tour:1: failio takes \"on\" there, not \"of\"; usage: failio N [on]"}},
        {"a count below 0",
         "failalloc * -1\n",
         {"t.tour:1: failalloc takes a number of 0 or more for N there, not \"-1\""}},
        {"an unknown screen",
         "load Mian\n",
         {"t.tour:1: no screen named Mian in menuhost.ini; did you mean Main? its screens are "
          "Main, SingleMission"}},
        {"an unknown check",
         "load Main\nexpect valeu a b c d\n",
         {"t.tour:2: unknown expectation \"valeu\"; did you mean value? (checks: "}},
        {"a check's word missing",
         "load Main\nexpect posted 3\n",
         {"t.tour:2: expect posted needs VALUE; usage: expect posted KIND VALUE  (the last step "
          "posted this result)"}},
        {"every mistake told",
         "lod Main\npress 3\nkey\n",
         {"t.tour:1: unknown step \"lod\"; did you mean load? menuhost --help lists the steps",
          "t.tour:3: key needs CODE; usage: key CODE [FLAGS]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFolder folder;
        const std::string roster = folder.Read("pilots/roster.ini");
        std::ostringstream out;
        std::ostringstream errors;
        SessionOptions options;
        options.gameDir = folder.Root();
        options.pluginFiles = {{"portico", PORTICO_PLUGIN}, {"sortie", SORTIE_PLUGIN}};
        options.out = &out;
        options.errors = &errors;
        Session session(options);
        std::string error;
        ASSERT_EQ(session.Open(&error), 1) << error;
        std::istringstream script(c.script);
        EXPECT_EQ(session.RunStream(script, "t.tour", false), kExitBadInput);
        EXPECT_EQ(session.Finish(), kExitBadInput);
        // Nothing ran: no step was echoed, no screen loaded, the roster as it was, and no
        // contract check claims anything.
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(session.Shell().Journal().Lines().size(), 0u)
            << session.Shell().Journal().Lines().front();
        EXPECT_EQ(folder.Read("pilots/roster.ini"), roster);
        std::istringstream told(errors.str());
        std::string line;
        for (const char* expected : c.errors) {
            ASSERT_TRUE(std::getline(told, line)) << errors.str();
            EXPECT_EQ(line.rfind(expected, 0), 0u) << line;
        }
        EXPECT_FALSE(std::getline(told, line)) << "told more: " << line;
    }
}

// What only the screen can tell (its buttons, lists and rows) is found when the step runs: the
// script stops there, after the steps before it, and says so on the error stream.
TEST(SessionScriptTest, AStepTheScreenRefusesStopsTheScriptThere) {
    GameFolder folder;
    std::ostringstream out;
    std::ostringstream errors;
    SessionOptions options;
    options.gameDir = folder.Root();
    options.pluginFiles = {{"portico", PORTICO_PLUGIN}, {"sortie", SORTIE_PLUGIN}};
    options.out = &out;
    options.errors = &errors;
    options.viewEachStep = false;
    Session session(options);
    std::string error;
    ASSERT_EQ(session.Open(&error), 1) << error;
    std::istringstream script("load Main\npress 42\nleave\n");
    EXPECT_EQ(session.RunStream(script, "t.tour", false), kExitBadInput);
    EXPECT_EQ(errors.str().rfind("t.tour:2: the menu has no button 42; its buttons: 1 Exit, ", 0),
              0u)
        << errors.str();
    EXPECT_NE(out.str().find("-- load Main"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("-- leave"), std::string::npos) << out.str();
    EXPECT_EQ(session.Shell().CurrentScreen(), "Main");
}

// Output is written a step at a time: the stream is flushed once before each step is read and
// once at the end, never after each journal line, and each step's lines are all there by then.
TEST(SessionDriverTest, OutputIsFlushedOncePerStepNotPerLine) {
    class CountingBuffer : public std::stringbuf {
    public:
        int flushes = 0;
        std::vector<std::string> atFlush; // what had been written at each flush

    protected:
        int sync() override {
            ++flushes;
            atFlush.push_back(str());
            return 0;
        }
    };
    GameFolder folder;
    CountingBuffer buffer;
    std::ostream out(&buffer);
    auto session = OpenSession(folder, PORTICO_PLUGIN, &out);
    std::istringstream script("load Main\nleave\n");
    EXPECT_EQ(session->RunStream(script, "t.tour", false), kExitOk);
    EXPECT_EQ(session->Finish(), kExitOk);
    // Before the first step, after each of the two, and at the end of the contract check.
    EXPECT_EQ(buffer.flushes, 4);
    ASSERT_GE(buffer.atFlush.size(), 2u);
    EXPECT_NE(buffer.atFlush[1].find("  | InitMenuCode -> "), std::string::npos);
    EXPECT_NE(buffer.atFlush[1].find("  | MMG LockPilotRoster"), std::string::npos);
    EXPECT_NE(buffer.str().find("== contract check: clean"), std::string::npos);
}

struct FaultCase {
    const char* name;
    const char* plugin;
    std::vector<const char*> breaches;
};

void PrintTo(const FaultCase& row, std::ostream* os) {
    *os << row.name;
}

class FaultyPluginTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultyPluginTest, ContractCheckCatchesTheFault) {
    const FaultCase& c = GetParam();
    GameFolder folder;
    const std::string options = folder.Read("options.ini");
    const std::string roster = folder.Read("pilots/roster.ini");
    auto session = OpenSession(folder, c.plugin);
    ASSERT_EQ(session->RunStep("load Main", "test"), kExitOk);
    ASSERT_EQ(session->RunStep("leave", "test"), kExitOk);
    for (const char* breach : c.breaches) {
        SCOPED_TRACE(breach);
        EXPECT_TRUE(Mentions(session->Shell().Journal().Breaches(), breach));
    }
    EXPECT_EQ(session->Shell().Journal().Breaches().size(), c.breaches.size());
    EXPECT_EQ(session->Finish(), kExitBreach);
    // A fault of the plug-in changes nothing on disk.
    EXPECT_EQ(folder.Read("options.ini"), options);
    EXPECT_EQ(folder.Read("pilots/roster.ini"), roster);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultyPluginTest,
    ::testing::Values(FaultCase{"SkippedRelease",
                                FAULTY_SKIP_RELEASE_PLUGIN,
                                {"faulty_skip_release did not release MMG"}},
                      FaultCase{
                          "Leak",
                          FAULTY_LEAK_PLUGIN,
                          {"tagged memory still live at ReleaseTag(LEAK): 1 block(s), 48 bytes"}},
                      FaultCase{"KeptDocuments",
                                FAULTY_KEEPS_DOCUMENTS_PLUGIN,
                                {"faulty_keeps_documents did not give the pilot roster back",
                                 "faulty_keeps_documents did not give the options document back",
                                 "faulty_keeps_documents pushed 1 directory and did not pop it"}}),
    [](const ::testing::TestParamInfo<FaultCase>& row) { return row.param.name; });

// Every rule of the contract ledger fires in menuhost when the faulty plug-in breaks it; with no
// fault selected the same plug-in leaves the check clean, so each finding is the fault's own.
class EveryRuleFiresTest : public ::testing::TestWithParam<std::string> {};

TEST_P(EveryRuleFiresTest, TheFaultyPluginBreakingTheRuleIsCaught) {
    const std::string& id = GetParam();
    // Loaded first by the test, so the session's load finds the same instance with its fault.
    void* library = platform::LibraryOpen(FAULTY_RULES_PLUGIN);
    ASSERT_NE(library, nullptr) << platform::LibraryError();
    auto select =
        reinterpret_cast<void (*)(const char*)>(platform::LibrarySymbol(library, "SelectFault"));
    ASSERT_NE(select, nullptr);
    select(id.c_str());
    {
        GameFolder folder;
        auto session = OpenSession(folder, FAULTY_RULES_PLUGIN);
        ASSERT_EQ(session->RunStep("load Main", "test"), kExitOk);
        ASSERT_EQ(session->RunStep("leave", "test"), kExitOk);
        const std::vector<std::string>& breaches = session->Shell().Journal().Breaches();
        if (id.empty()) {
            EXPECT_TRUE(breaches.empty()) << ::testing::PrintToString(breaches);
            EXPECT_EQ(session->Finish(), kExitOk);
        } else {
            EXPECT_TRUE(Mentions(breaches, "[" + id + "]")) << ::testing::PrintToString(breaches);
            EXPECT_EQ(session->Finish(), kExitBreach);
        }
    }
    platform::LibraryClose(library);
}

std::vector<std::string> FaultsToSelect() {
    std::vector<std::string> ids = {""};
    for (const ContractRule& rule : ContractRules()) {
        ids.push_back(rule.id);
    }
    return ids;
}

INSTANTIATE_TEST_SUITE_P(Rules, EveryRuleFiresTest, ::testing::ValuesIn(FaultsToSelect()),
                         [](const ::testing::TestParamInfo<std::string>& row) {
                             std::string name = row.param.empty() ? "NoFault" : row.param;
                             for (char& c : name) {
                                 c = c == '-' ? '_' : c;
                             }
                             return name;
                         });

} // namespace
} // namespace host
