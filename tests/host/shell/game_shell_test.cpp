// The game shell without a driver: what it does on a press, a selection and a posted result,
// told by its state and its journal. It opens over a copy of the sample game with settings made
// here, not read from menuhost.ini.
#include "host/shell/game_shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/host/game_folder.h"

namespace host {
namespace {

// Each test gets its own copy of the sample game, with two screens and the plug-in each screen
// uses.
class GameShellTest : public ::testing::Test {
protected:
    GameShellTest() {
        // The single-mission menu with two more buttons: one disabled, one hidden.
        folder.Write("menus/single.ini", folder.Read("menus/single.ini") +
                                             "\n[Button8]\nText=Off\nEnabled=0\n"
                                             "[Button9]\nText=Unseen\nHidden=1\n");
        ShellOptions options;
        options.gameDir = folder.Root();
        // Maps plug-in names to the files named by PORTICO_PLUGIN and SORTIE_PLUGIN; screens refer
        // to them by name.
        options.pluginFiles = {{"portico", PORTICO_PLUGIN}, {"sortie", SORTIE_PLUGIN}};
        shell = std::make_unique<GameShell>(options);
        ShellSettings settings;
        settings.startScreen = "Main";
        settings.screens.push_back({"Main", "portico", "menus\\main.ini", 0, 0, {}, {}});
        // The last field maps a posted result pair to what follows. Here (2, 1) loads Main. Main's
        // map is empty, which is why a (0, 1) posted there leaves the shell on Main.
        settings.screens.push_back({"SingleMission",
                                    "sortie",
                                    "menus\\single.ini",
                                    0,
                                    0,
                                    {},
                                    {{{2, 1}, "Main"}, {{3, 5}, "fly"}, {{6, 0}, "stay"}}});
        std::string error;
        // Open returns 1 on success and otherwise puts the reason in error.
        opened = shell->Open(settings, &error);
        EXPECT_EQ(opened, 1) << error;
    }
    ~GameShellTest() override {
        // Closed first, so that breaches and errors found while closing are also counted against
        // the test.
        shell->Close();
        // The streamed message is only built when the expectation fails, so front() is only
        // reached on a non-empty list.
        EXPECT_TRUE(shell->Journal().Breaches().empty()) << shell->Journal().Breaches().front();
        EXPECT_TRUE(shell->Journal().Errors().empty()) << shell->Journal().Errors().front();
    }
    // Requires both a successful load and that the loaded screen becomes current.
    void Load(const std::string& screen) {
        std::string error;
        ASSERT_EQ(shell->LoadScreen(screen, &error), 1) << error;
        ASSERT_EQ(shell->CurrentScreen(), screen);
    }
    // The journal lines from `from` on.
    std::vector<std::string> LinesSince(size_t from) const {
        const std::vector<std::string>& lines = shell->Journal().Lines();
        // from must not exceed the number of lines; callers take it as the size of the journal
        // just before the action they inspect.
        return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(from),
                                        lines.end());
    }
    // Where `text` begins a line of `lines`, or -1.
    static int LineStarting(const std::vector<std::string>& lines, const std::string& text) {
        for (size_t i = 0; i < lines.size(); ++i) {
            // rfind starting at position 0 only matches at the start, which makes this a prefix
            // test.
            if (lines[i].rfind(text, 0) == 0) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    GameFolder folder;
    std::unique_ptr<GameShell> shell;
    int opened = 0;
};

TEST_F(GameShellTest, AButtonWithAPageShowsItAfterTheScreenHadThePress) {
    Load("SingleMission");
    // SingleMission opens on page 2.
    ASSERT_EQ(shell->Menu()->currentPage, 2);
    const size_t from = shell->Journal().Lines().size();
    // Button 3 both becomes the active control and brings up page 3.
    EXPECT_EQ(shell->Press(3), GameShell::Pressed::kPressed);
    EXPECT_EQ(shell->Menu()->activeControl, 3);
    EXPECT_EQ(shell->Menu()->currentPage, 3);
    const std::vector<std::string> lines = LinesSince(from);
    const int event = LineStarting(lines, "HandleInput(kind 3, code 0, flags 0)");
    const int shown = LineStarting(lines, "shell: button 3: the shell shows page 3");
    // The order is checked: the screen receives the event first, then the shell shows the page,
    // then Update runs.
    const int update = LineStarting(lines, "Update");
    ASSERT_GE(event, 0);
    EXPECT_GT(shown, event);
    EXPECT_GT(update, shown);

    // A button without a page leaves the page as it is.
    EXPECT_EQ(shell->Press(4), GameShell::Pressed::kPressed);
    EXPECT_EQ(shell->Menu()->currentPage, 3);
}

TEST_F(GameShellTest, PressesTheShellDoesNotDeliver) {
    // A null note means the press must journal nothing at all.
    const struct {
        const char* name;
        int32_t id;
        GameShell::Pressed pressed;
        const char* note; // in the journal; none: nothing is journaled
    } rows[] = {
        {"disabled", 8, GameShell::Pressed::kIgnored,
         "shell: control 8 is disabled; the shell ignores the press"},
        {"hidden", 9, GameShell::Pressed::kIgnored,
         "shell: control 9 is hidden; the shell ignores the press"},
        {"no such button", 99, GameShell::Pressed::kNoSuchButton, nullptr},
    };
    Load("SingleMission");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const size_t from = shell->Journal().Lines().size();
        EXPECT_EQ(shell->Press(row.id), row.pressed);
        const std::vector<std::string> lines = LinesSince(from);
        // The whole slice is compared, so any extra line also fails.
        EXPECT_EQ(lines, row.note != nullptr ? std::vector<std::string>{row.note}
                                             : std::vector<std::string>{});
        // None of these presses may make the control active.
        EXPECT_NE(shell->Menu()->activeControl, row.id);
    }
}

TEST_F(GameShellTest, SelectingARowSendsTheListsCommand) {
    Load("SingleMission");
    // Sub-menu 6 holds list 2; the test needs at least two rows so that it can select row 1.
    HostControl* aircraft = shell->Menu()->SubMenu(6)->Find(2, kKindList);
    ASSERT_NE(aircraft, nullptr);
    ASSERT_GE(aircraft->items.size(), 2u);
    const size_t from = shell->Journal().Lines().size();
    // The selection is stored in the list before the journal note, and the note comes before the
    // Command(2) call it announces.
    EXPECT_EQ(shell->Select(6, 2, 1), GameShell::Selected::kSent);
    EXPECT_EQ(aircraft->selected, 1);
    const std::vector<std::string> lines = LinesSince(from);
    const int note = LineStarting(
        lines, "shell: the player selects row 1 of SubMenu 6 List 2; the shell sends Command(2)");
    ASSERT_GE(note, 0);
    EXPECT_GT(LineStarting(lines, "Command(2) -> "), note);

    // A row equal to the row count is one past the last, so it is refused just like -1.
    const int32_t rows = static_cast<int32_t>(aircraft->items.size());
    EXPECT_EQ(shell->Select(6, 2, rows), GameShell::Selected::kNoSuchRow);
    EXPECT_EQ(shell->Select(6, 2, -1), GameShell::Selected::kNoSuchRow);
    EXPECT_EQ(shell->Select(6, 9, 0), GameShell::Selected::kNoSuchList);
    // Sub-menu 5 does not exist, so its list cannot be found either.
    EXPECT_EQ(shell->Select(5, 2, 0), GameShell::Selected::kNoSuchList);
    // Set directly on the control, so the next selection meets a disabled list and must leave row
    // 1 selected.
    aircraft->enabled = 0;
    const size_t before = shell->Journal().Lines().size();
    EXPECT_EQ(shell->Select(6, 2, 0), GameShell::Selected::kIgnored);
    EXPECT_EQ(aircraft->selected, 1);
    EXPECT_EQ(
        LinesSince(before),
        (std::vector<std::string>{"shell: the list is disabled; the shell ignores the selection"}));
}

// A result is followed as the settings say; what the input posted is told until the next one.
TEST_F(GameShellTest, PostedResultsAreFollowedAndToldUntilTheNextInput) {
    Load("SingleMission");
    // Button 1 posts (2, 1), which the SingleMission settings map to Main.
    EXPECT_EQ(shell->Press(1), GameShell::Pressed::kPressed); // Back posts (2, 1): to Main
    EXPECT_EQ(shell->CurrentScreen(), "Main");
    EXPECT_EQ(shell->LastPosted(), (std::vector<std::pair<int32_t, int32_t>>{{2, 1}}));
    EXPECT_EQ(shell->MissionsCreated(), 0);

    // Instant action creates a mission and posts (0, 1), which these settings leave alone.
    EXPECT_EQ(shell->Press(2), GameShell::Pressed::kPressed);
    EXPECT_EQ(shell->CurrentScreen(), "Main");
    EXPECT_EQ(shell->LastPosted(), (std::vector<std::pair<int32_t, int32_t>>{{0, 1}}));
    EXPECT_EQ(shell->MissionsCreated(), 1);
    const std::vector<std::string>& lines = shell->Journal().Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "shell: result (0, 1): menuhost.ini gives this screen nothing to do for "
                        "it; staying"),
              lines.end());

    // Update clears what the last input posted and the count of missions it created.
    shell->Update();
    EXPECT_TRUE(shell->LastPosted().empty());
    EXPECT_EQ(shell->MissionsCreated(), 0);
    EXPECT_EQ(shell->Press(2), GameShell::Pressed::kPressed);
    // ForgetLastInput clears the same two without an Update.
    shell->ForgetLastInput();
    EXPECT_TRUE(shell->LastPosted().empty());
    EXPECT_EQ(shell->MissionsCreated(), 0);
}

TEST_F(GameShellTest, InputsWithoutAScreenDoNothing) {
    // Before any LoadScreen there is no menu, so every input below returns its empty answer and
    // adds no journal line.
    const size_t from = shell->Journal().Lines().size();
    EXPECT_EQ(shell->Press(1), GameShell::Pressed::kNoSuchButton);
    EXPECT_EQ(shell->Select(6, 2, 0), GameShell::Selected::kNoSuchList);
    EXPECT_EQ(shell->SendEvent(1, 1, 1), 0);
    EXPECT_EQ(shell->Activate(1), 0);
    EXPECT_EQ(shell->Command(1), 0);
    shell->ShowPage(1);
    shell->Update();
    shell->LeaveScreen();
    EXPECT_TRUE(LinesSince(from).empty());
    EXPECT_EQ(shell->Menu(), nullptr);
    std::string error;
    // An unknown screen name fails and suggests the configured name closest to it.
    EXPECT_EQ(shell->LoadScreen("Mian", &error), 0);
    EXPECT_NE(error.find("did you mean Main?"), std::string::npos) << error;
}

} // namespace
} // namespace host
