// The example plug-in through its exports, against the recording fake shell: what the screen
// shows, what it remembers, what it posts, and that every visit gives back all it took, also when
// the shell's memory or services fail it.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/config_document.h"
#include "examples/hangar/hangar_screen.h"
#include "framework/binding.h"
#include "tests/support/fake_shell.h"

MENU_EXPORT int32_t InitMenuCode(AppShell* shell, MenuScreen** screen);
MENU_EXPORT int32_t ExitMenuCode();

namespace {

constexpr const char* kTag = "HANGAR";
using Posted = std::vector<std::pair<int32_t, int32_t>>;

std::vector<std::string> Texts(const fake::FakeControl& control) {
    std::vector<std::string> out;
    for (const auto& row : control.rows) {
        out.push_back(row.text);
    }
    return out;
}

std::vector<intptr_t> Values(const CursorList& list) {
    std::vector<intptr_t> out;
    for (CursorListNode* node = list.head; node != nullptr; node = node->next) {
        out.push_back(node->value);
    }
    return out;
}

// A fake shell with the example's host menu, a small catalogue and an options document as the
// shell lends it, built by the test (under the plug-in's tag while bound, so that its blocks come
// from the fake's MEM). Each test ends with the fake's contract check: everything acquired
// released, every document given back, no label left, no tagged memory alive once the test's
// document is gone.
class HangarTest : public ::testing::Test {
protected:
    void SetUp() override {
        Binding() = BindingState{};
        SetMemoryHooks(nullptr); // a test that ended bound leaves the seam installed
        shell.menu.AddButton(HangarScreen::kBackButton);
        shell.menu.AddButton(HangarScreen::kChooseButton);
        list = &shell.menu.AddPage(HangarScreen::kAircraftSubMenu)
                    .AddControl(HangarScreen::kAircraftList, kKindList);
        fake::FakeObjectList& aircraft = shell.objects.AddClass("AircraftObject");
        aircraft.AddAircraft("FA-1", "Swift", 1958, 1975);
        aircraft.AddAircraft("XP-9", "Prototype X", 1978, 1979).available = false;
        aircraft.AddAircraft("FA-1C", "Swift", 1968, 1984);
        aircraft.AddAircraft("TD-1", "", 1960, 1999).hasDisplayName = false;
        aircraft.AddAircraft("SB-3", "Sea Hawk", 1955, 1962);

        BindShell(kTag, &shell);
        options = std::make_unique<ConfigDocument>();
        options->strings.Reset(4096);
        options->addMissing = 1;
        options->emptyWord = "";
        options->trueWord = "TRUE";
        options->falseWord = "FALSE";
        shell.options.options = options.get();
        ASSERT_EQ(UnbindShell(kTag), 1);
        shell.journal.Clear();
    }

    void TearDown() override {
        BindShell(kTag, &shell);
        options->DestroySections();
        options->strings.Release();
        options.reset();
        EXPECT_EQ(UnbindShell(kTag), 1);
        EXPECT_TRUE(shell.ContractProblems().empty())
            << ::testing::PrintToString(shell.ContractProblems()) << "\n"
            << shell.journal.Dump();
    }

    HangarScreen* Start() {
        MenuScreen* screen = reinterpret_cast<MenuScreen*>(&shell); // must be overwritten
        InitMenuCode(&shell, &screen);
        return static_cast<HangarScreen*>(screen);
    }

    void Remember(const char* name) {
        BindShell(kTag, &shell);
        ASSERT_EQ(options->SetString("Hangar", "Aircraft", name), 1);
        ASSERT_EQ(UnbindShell(kTag), 1);
    }

    std::string Remembered() {
        ConfigValue* value = options->Find("Hangar", "Aircraft");
        if (value == nullptr) {
            return "<missing>";
        }
        return value->text != nullptr ? value->text : "<none>";
    }

    int32_t Press(HangarScreen* screen, int32_t button) {
        shell.menu.activeControlId = button;
        const InputEvent event{3, 0, 0, 0, {}};
        return screen->HandleInput(&event);
    }

    fake::FakeShell shell;
    fake::FakeControl* list = nullptr;
    std::unique_ptr<ConfigDocument> options;
};

TEST_F(HangarTest, EntryShowsTitleAndFlyableAircraftWithTheRememberedOneSelected) {
    struct Case {
        const char* remembered; // none: never chosen
        int32_t row;
    } const cases[] = {
        {nullptr, 0}, {"SB-3", 2}, {"fa-1c", 1}, // names match ignoring case
        {"XP-9", 0},  {"TD-1", 0}, {"ZZ-0", 0},  // not listed, or no longer in the game
        {"", 0},      {"FA-1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remembered != nullptr ? c.remembered : "never chosen");
        if (c.remembered != nullptr) {
            Remember(c.remembered);
        }
        shell.journal.Clear();
        const size_t labelsBefore = shell.display.labels.size();
        HangarScreen* screen = Start();
        ASSERT_NE(screen, nullptr);

        // Two banner labels from the base, hidden, then the title, shown.
        ASSERT_EQ(shell.display.labels.size(), labelsBefore + 3);
        EXPECT_EQ(shell.display.texts.back(), "Hangar");
        EXPECT_EQ(shell.display.labels.back().visible, 1);
        EXPECT_EQ(shell.display.labels[labelsBefore].visible, 0);
        EXPECT_EQ(screen->title, &shell.display.labels.back());

        // Catalogue order; neither the aircraft the player cannot fly nor the one without a
        // display name; each row knows its catalogue index.
        EXPECT_EQ(Texts(*list), (std::vector<std::string>{"Swift", "Swift", "Sea Hawk"}));
        EXPECT_EQ(Values(screen->rows), (std::vector<intptr_t>{0, 2, 4}));
        EXPECT_EQ(list->selected, c.row);

        // The options were only read: lent and given back unchanged within the entry.
        EXPECT_TRUE(shell.journal.InOrder(
            {"OPT.GetOptions()", "OPT.ReleaseOptions()", "Shell.ReleaseService(OPT)"}))
            << shell.journal.Dump();
        EXPECT_EQ(shell.options.commits, 0);

        ExitMenuCode();
        EXPECT_TRUE(shell.Outstanding().empty()) << ::testing::PrintToString(shell.Outstanding());
        EXPECT_EQ(shell.display.LiveLabels(), 0);
        EXPECT_EQ(screen->rows.count, 0);
        EXPECT_EQ(screen->title, nullptr);
    }
}

TEST_F(HangarTest, ChooseRemembersTheSelectedRowsAircraftAndPostsTheResult) {
    // Two rows show "Swift": the row, not its text, says which aircraft was chosen. Without a
    // selected row there is nothing to remember and the document goes back unchanged.
    struct Case {
        int32_t row;
        const char* remembered;
        int commits;
    } const cases[] = {
        {0, "FA-1", 1}, {1, "FA-1C", 1}, {2, "SB-3", 1}, {-1, "SB-3", 0}, {7, "SB-3", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        Remember("SB-3");
        shell.options.commits = 0;
        shell.options.releases = 0;
        HangarScreen* screen = Start();
        list->selected = c.row; // the player's selection, as the shell keeps it
        shell.menu.posted.clear();
        EXPECT_EQ(Press(screen, HangarScreen::kChooseButton), 1); // PostResult's answer
        EXPECT_EQ(shell.menu.posted, (Posted{{3, HangarScreen::kChooseButton}}));
        EXPECT_EQ(Remembered(), c.remembered);
        EXPECT_EQ(shell.options.commits, c.commits);
        // One loan at entry, one at a choice that has a row to remember; each given back once.
        EXPECT_EQ(shell.options.releases + shell.options.commits, c.row == 7 || c.row < 0 ? 1 : 2);
        ExitMenuCode();
    }
}

TEST_F(HangarTest, BackPostsTheShellsBackAndRemembersNothing) {
    Remember("SB-3");
    HangarScreen* screen = Start();
    list->selected = 0;
    shell.journal.Clear();
    shell.menu.posted.clear();
    // The Back button, and the back key (kind 1, code 1, a low flag bit set).
    EXPECT_EQ(Press(screen, HangarScreen::kBackButton), 1);
    const InputEvent backKey{1, 0, 1, 1, {}};
    EXPECT_EQ(screen->HandleInput(&backKey), 1);
    // Neither a button the menu lacks nor another key is a choice.
    EXPECT_EQ(Press(screen, 5), 0);
    const InputEvent otherKey{1, 0, 7, 1, {}};
    EXPECT_EQ(screen->HandleInput(&otherKey), 0);
    EXPECT_EQ(screen->HandleInput(nullptr), 0);
    EXPECT_EQ(shell.menu.posted, (Posted{{2, 1}, {2, 1}}));
    EXPECT_FALSE(shell.journal.Contains("OPT.GetOptions()")) << shell.journal.Dump();
    EXPECT_EQ(Remembered(), "SB-3");
    ExitMenuCode();
}

TEST_F(HangarTest, ASecondVisitStartsAfresh) {
    HangarScreen* screen = Start();
    ExitMenuCode();
    Remember("FA-1C");
    ASSERT_EQ(Start(), screen); // the same static object, entered again
    EXPECT_EQ(Texts(*list).size(), 3u);
    EXPECT_EQ(screen->rows.count, 3);
    EXPECT_EQ(list->selected, 1);
    EXPECT_EQ(shell.display.LiveLabels(), 3);
    ExitMenuCode();
}

// Every allocation of a visit may be refused by the shell's memory service, once or from then on:
// the screen lists what it can (its rows and the list's in step), and gives everything back.
TEST_F(HangarTest, RefusedAllocationsCostRowsAndNothingElse) {
    Remember("FA-1"); // the key exists: a choice changes its text in place, allocating nothing
    const int documentBlocks = shell.memory.LiveBlocks(kTag);
    for (const bool fromThenOn : {false, true}) {
        for (int failAt = 1;; ++failAt) {
            SCOPED_TRACE(::testing::Message()
                         << "allocation " << failAt << (fromThenOn ? " and on" : " only"));
            shell.memory.allocations = 0;
            shell.memory.failures = 0;
            shell.memory.failAt = failAt;
            shell.memory.failFromThenOn = fromThenOn;
            HangarScreen* screen = Start();
            ASSERT_NE(screen, nullptr);
            EXPECT_EQ(static_cast<int32_t>(list->rows.size()), screen->rows.count);
            list->selected = screen->rows.count - 1;
            EXPECT_EQ(Press(screen, HangarScreen::kChooseButton), 1);
            ExitMenuCode();
            shell.memory.failAt = 0;
            EXPECT_TRUE(shell.Outstanding().empty())
                << ::testing::PrintToString(shell.Outstanding());
            EXPECT_EQ(shell.memory.LiveBlocks(kTag), documentBlocks);
            if (shell.memory.failures == 0) {
                break; // the visit made fewer allocations: each has been refused in turn
            }
        }
    }
}

// The shell may lack what the screen asks for: the list's sub-menu, the aircraft, the options
// service or document, the display. The screen still works (nothing listed: nothing remembered)
// and keeps the contract.
struct Gap {
    const char* name;
    void (*make)(fake::FakeShell& shell);
    size_t rows;
};

void PrintTo(const Gap& gap, std::ostream* out) {
    *out << gap.name;
}

class HangarGapTest : public HangarTest, public ::testing::WithParamInterface<Gap> {};

TEST_P(HangarGapTest, TheScreenWorksWithoutIt) {
    GetParam().make(shell);
    HangarScreen* screen = Start();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(list->rows.size(), GetParam().rows);
    list->selected = GetParam().rows > 0 ? 0 : -1;
    shell.menu.posted.clear();
    EXPECT_EQ(Press(screen, HangarScreen::kChooseButton), 1);
    EXPECT_EQ(shell.menu.posted, (Posted{{3, HangarScreen::kChooseButton}}));
    ExitMenuCode();
    EXPECT_TRUE(shell.Misuse().empty()) << ::testing::PrintToString(shell.Misuse());
}

INSTANTIATE_TEST_SUITE_P(
    Gaps, HangarGapTest,
    ::testing::Values(
        Gap{"NoSubMenu",
            [](fake::FakeShell& s) {
                s.menu.children.erase({HangarScreen::kAircraftSubMenu, kKindSubMenu});
            },
            0},
        Gap{"NoAircraftClass",
            [](fake::FakeShell& s) { s.objects.FindList("AircraftObject")->name = "Other"; }, 0},
        Gap{"NoObjectService", [](fake::FakeShell& s) { s.withheld.insert("OBJ"); }, 0},
        Gap{"NoOptionsService", [](fake::FakeShell& s) { s.withheld.insert("OPT"); }, 3},
        Gap{"NoOptionsDocument", [](fake::FakeShell& s) { s.options.options = nullptr; }, 3},
        Gap{"NoDisplay", [](fake::FakeShell& s) { s.withheld.insert("DSP"); }, 3},
        Gap{"NoTitleLabel", [](fake::FakeShell& s) { s.display.failCreate = {3}; }, 3}),
    [](const ::testing::TestParamInfo<Gap>& gap) { return std::string(gap.param.name); });

} // namespace
