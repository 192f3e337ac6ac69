// The view at the prompt: after a step, what it changed in a few lines; `show` for the whole
// screen; every line cut to the terminal's width, never a button cut in two.
#include "host/driver/view.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/host/game_folder.h"

namespace host {
namespace {

// Each row is traced through FitLines: at width 10, "0123456789A" (11 characters) keeps 7 and adds
// "..." to make 10; width 0 leaves the text as it is; escape sequences count for nothing, so the
// cut colour row keeps "  | 012" (7 visible characters) plus "...", then its closing sequence; at
// width 2 the ellipsis itself is cut to "..".
TEST(FitLinesTest, LinesLongerThanTheWidthEndInAnEllipsis) {
    const struct {
        const char* name;
        std::string text;
        size_t width;
        std::string fitted;
    } rows[] = {
        {"no width", "a rather long line\n", 0, "a rather long line\n"},
        {"fits exactly", "0123456789\n", 10, "0123456789\n"},
        {"one too long", "0123456789A\n", 10, "0123456...\n"},
        {"each line on its own", "short\n0123456789ABCDEF\nend", 10, "short\n0123456...\nend"},
        {"colour takes no room", "\x1b[1m0123456789\x1b[0m\n", 10, "\x1b[1m0123456789\x1b[0m\n"},
        {"a cut colour is closed", "\x1b[2m  | 0123456789ABCDEF\x1b[0m\n", 10,
         "\x1b[2m  | 012...\x1b[0m\n"},
        {"narrower than the ellipsis", "0123456789\n", 2, "..\n"},
    };
    for (const auto& row : rows) {
        // Names the failing row in the failure output.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FitLines(row.text, row.width), row.fitted);
    }
    // A double-byte character is never cut in two: in code page 932 "\x82\xa0" is one.
    const int before = platform::ActiveCodePage();
    // The double-byte checks only hold while the process runs in code page 932, so the test
    // switches it and later puts the old one back.
    ASSERT_EQ(platform::SetCodePage(932), 1);
    // Width 9 leaves 6 bytes before the ellipsis: "abcd" (4) plus one whole two-byte character
    // (2).
    EXPECT_EQ(FitLines("abcd\x82\xa0\x82\xa0xyz\n", 9), "abcd\x82\xa0...\n");
    // Width 8 leaves 5 bytes, which would end on a lead byte, so the character is dropped and only
    // "abcd" stays.
    EXPECT_EQ(FitLines("abcd\x82\xa0\x82\xa0xyz\n", 8), "abcd...\n");
    // Restores the code page read before the switch, so later tests run in the process's own.
    platform::SetCodePage(before);
}

// Each step shows what it changed, in a few lines; the whole screen only at `show`.
TEST(SessionViewTest, EachStepShowsWhatItChangedAndShowShowsAll) {
    GameFolder folder;
    std::ostringstream out;
    SessionOptions options;
    options.gameDir = folder.Root();
    options.pluginFiles = {{"portico", PORTICO_PLUGIN}, {"sortie", SORTIE_PLUGIN}};
    options.out = &out;
    // With no journal, what each step prints is checked as the view's output alone.
    options.journal = JournalLevel::kNone;
    Session session(options);
    std::string error;
    // Open returns 1 on success and otherwise fills `error`, which is streamed on failure.
    ASSERT_EQ(session.Open(&error), 1) << error;
    // Each step lists text its output must hold and text it must not. The first load shows the
    // screen's header and buttons but not a full list. A later step shows only what changed,
    // without the "==" header or the buttons. `show` prints the whole screen unindented.
    const struct {
        const char* step;
        std::vector<const char*> shown;
        std::vector<const char*> absent;
    } steps[] = {
        {"load SingleMission",
         {"   == SingleMission  \"Single Mission\"\n",
          "   buttons: [1 Back] [2 New Mission] [3 Load Mission] [4 Briefing] [5 Fly: start "
          "control, enabled]\n",
          "   page 2: sub-menu 6 \"Mission Setup\" on screen\n"},
         {"list 1 \"Year\": 18 rows", "library "}},
        {"select 6 2 \"Sea Hawk\"",
         {"   list 6 2 \"Aircraft\": row 4 \"Sea Hawk\" selected (was row 7 \"Swift\")\n"},
         {"==", "buttons:"}},
        {"press 3",
         {"   page 3: sub-menu 7 \"Load Mission\" on screen (was page 2)\n",
          "   sub-menu 6: hidden\n", "   sub-menu 7: shown\n", "   posted (6, 0)\n"},
         {"=="}},
        {"update", {"   no change on the screen\n"}, {"=="}},
        {"show",
         {"== SingleMission  \"Single Mission\"\n", "   sub-menu 7 \"Load Mission\"\n",
          "     list 2 \"Saved Missions\": "},
         {}},
        {"key 1",
         {"   == Main  \"Main Menu\" (was SingleMission); show shows it all\n",
          "   posted (2, 1)\n"},
         {}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        // Clearing the stream first means `said` holds only this step's output.
        out.str("");
        ASSERT_EQ(session.RunStep(s.step, "t"), kExitOk) << out.str();
        const std::string said = out.str();
        for (const char* part : s.shown) {
            EXPECT_NE(said.find(part), std::string::npos) << said;
        }
        for (const char* part : s.absent) {
            EXPECT_EQ(said.find(part), std::string::npos) << said;
        }
        // Every step but `show` fits in 13 lines; `show` is free to print the whole screen.
        if (std::string(s.step) != "show") {
            EXPECT_LE(std::count(said.begin(), said.end(), '\n'), 13) << said;
        }
    }
    EXPECT_EQ(session.Finish(), kExitOk);
}

// On a narrow terminal no line of the view or the journal's summary passes the width, and the
// buttons are broken between buttons, each whole.
TEST(SessionViewTest, LinesFitTheWidthAndButtonsStayWhole) {
    // Runs twice because colour adds escape sequences, and those must not count toward the width.
    for (const bool color : {false, true}) {
        SCOPED_TRACE(color ? "in colour" : "plain");
        GameFolder folder;
        std::ostringstream out;
        SessionOptions options;
        options.gameDir = folder.Root();
        options.pluginFiles = {{"portico", PORTICO_PLUGIN}, {"sortie", SORTIE_PLUGIN}};
        options.out = &out;
        options.journal = JournalLevel::kSummary;
        options.color = color;
        options.width = 48;
        Session session(options);
        std::string error;
        ASSERT_EQ(session.Open(&error), 1) << error;
        // The first "press 3" brings SingleMission and its buttons, and "show" prints them again.
        // The last "press 3" only switches its page, so the buttons appear exactly twice.
        for (const char* step : {"load Main", "press 3", "show", "press 3"}) {
            ASSERT_EQ(session.RunStep(step, "t"), kExitOk) << out.str();
        }
        // Strips colour sequences so that length and brackets are measured on the visible text.
        const std::string plain = std::regex_replace(out.str(), std::regex("\x1b\\[[0-9;]*m"), "");
        std::istringstream lines(plain);
        int buttons = 0;
        for (std::string line; std::getline(lines, line);) {
            EXPECT_LE(line.size(), options.width) << line;
            // A button broken across a line would leave a bracket without its pair on that line.
            EXPECT_EQ(std::count(line.begin(), line.end(), '['),
                      std::count(line.begin(), line.end(), ']'))
                << line;
            buttons += line.find("[5 Fly: start control, enabled]") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(buttons, 2) << "the start control whole, after the screen came and at show\n"
                              << plain;
        // At width 48 some lines must have been cut, or fitting was never exercised.
        EXPECT_NE(plain.find("..."), std::string::npos) << "long lines are cut\n" << plain;
        EXPECT_EQ(session.Finish(), kExitOk);
    }
}

} // namespace
} // namespace host
