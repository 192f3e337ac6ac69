// The fake shell records into the contract ledger (whose rules are tested on their own): each
// kind of breach through the fake's services shows up in ContractProblems under its rule.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/fake_shell.h"

namespace {

// Checks that the fake shell reports contract breaches and stays silent on correct use. Each case
// gets a fresh shell, confirms it starts with no problems, runs one misbehaving lambda, then looks
// for the expected rule tag or message as a substring of ContractProblems(), which Mentions does
// by searching every entry. The remaining tests check that correct acquire, withhold, file and
// release sequences leave nothing reported, and that fault injection refuses exactly the chosen
// allocations.
bool Mentions(const std::vector<std::string>& problems, const std::string& part) {
    for (const std::string& p : problems) {
        if (p.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(FakeShellTest, EveryBreachIsReported) {
    struct Case {
        const char* name;
        std::function<void(fake::FakeShell&)> misbehave;
        const char* problem;
    } const cases[] = {
        {"service kept",
         [](fake::FakeShell& s) {
             // Static, so the holder's address stays valid after the lambda returns, since the
             // service is never given back.
             static MenuService* menu;
             s.AcquireService("MNU", &menu);
         },
         "[service-released]"},
        {"released through another holder",
         [](fake::FakeShell& s) {
             MenuService* a = nullptr;
             MenuService* b = nullptr;
             s.AcquireService("MNU", &a);
             // `b` never received the service, so releasing through it breaks the holder rule;
             // releasing through `a` afterwards keeps the service from also counting as kept.
             s.ReleaseService("MNU", &b);
             s.ReleaseService("MNU", &a);
         },
         "[service-release-matches]"},
        {"roster kept locked",
         [](fake::FakeShell& s) {
             ConfigDocument* roster = nullptr;
             s.manager.LockPilotRoster(&roster);
         },
         "[document-given-back]"},
        {"roster locked twice",
         [](fake::FakeShell& s) {
             ConfigDocument* a = nullptr;
             ConfigDocument* b = nullptr;
             s.manager.LockPilotRoster(&a);
             // The second lock comes while the first is still held; unlocking both afterwards
             // leaves only the single-lock breach.
             s.manager.LockPilotRoster(&b);
             s.manager.UnlockPilotRoster(&b);
             s.manager.UnlockPilotRoster(&a);
         },
         "[roster-single-lock]"},
        {"options not given back",
         [](fake::FakeShell& s) {
             ConfigDocument* options = nullptr;
             s.options.GetOptions(&options);
         },
         "[document-given-back]"},
        {"directory popped too often", [](fake::FakeShell& s) { s.files.PopDirectory(); },
         "[directory-pushed-first]"},
        {"directory not popped", [](fake::FakeShell& s) { s.files.PushDirectory(); },
         "[directory-popped]"},
        {"file left open",
         [](fake::FakeShell& s) {
             s.files.Add("a.plt", "x");
             // Opens with a different case than the path added; the first handle handed out is 3,
             // and the message quotes the path as passed.
             s.files.FileOpen("A.PLT");
         },
         "left file handle 3 open (A.PLT) [file-closed]"},
        {"label not destroyed",
         [](fake::FakeShell& s) {
             LabelDescription d{};
             s.display.CreateTextLabel(&d);
         },
         "[label-destroyed]"},
        {"string table not unloaded", [](fake::FakeShell& s) { s.text.LoadStringTable("a.str"); },
         "[table-unloaded]"},
        {"block leaked", [](fake::FakeShell& s) { s.memory.Allocate(8, 0, 0, "MAIN"); },
         "left tagged memory after ExitMenuCode (MAIN): 1 block(s), 8 bytes [memory-free-at-exit]"},
        {"double free",
         [](fake::FakeShell& s) {
             void* block = s.memory.Allocate(8, 0, 0, "MAIN");
             s.memory.Free(block);
             s.memory.Free(block);
         },
         "[memory-free-known]"},
        {"free of none", [](fake::FakeShell& s) { s.memory.Free(nullptr); },
         "MEM Free without a block [call-arguments]"},
        {"call after unbinding",
         [](fake::FakeShell& s) {
             MenuManagerService* manager = nullptr;
             s.AcquireService("MMG", &manager);
             s.ReleaseService("MMG", &manager);
             s.manager.HasMissionControl();
         },
         "MMG.HasMissionControl() after the plug-in unbound"},
        {"label used after it was destroyed",
         [](fake::FakeShell& s) {
             LabelDescription d{};
             Label* label = s.display.CreateTextLabel(&d);
             Label* kept = label;
             s.display.DestroyTextLabel(&label);
             // DestroyTextLabel clears `label`, so the copy is what still reaches the destroyed
             // label.
             kept->SetVisible(1);
         },
         "[label-alive]"},
        {"terrain index past the list", [](fake::FakeShell& s) { s.terrains.GetName(0); },
         "TER GetName: index 0 is outside the list of 0 [index-in-range]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new shell for each case, so one case's breaches never show up under another.
        fake::FakeShell shell;
        EXPECT_TRUE(shell.ContractProblems().empty());
        c.misbehave(shell);
        // Substring match, because messages carry details such as handles, paths and sizes around
        // the rule tag.
        EXPECT_TRUE(Mentions(shell.ContractProblems(), c.problem))
            << ::testing::PrintToString(shell.ContractProblems());
    }
}

TEST(FakeShellTest, WellBehavedUseLeavesNoProblems) {
    fake::FakeShell shell;
    MenuService* menu = nullptr;
    shell.AcquireService("MNU", &menu);
    EXPECT_EQ(menu, &shell.menu);
    shell.ReleaseService("MNU", &menu);
    EXPECT_EQ(menu, nullptr); // cleared, so a late use crashes in the test
    FileService* files = nullptr;
    shell.AcquireService("FMG", &files); // services are used while the plug-in holds one

    // A withheld service is handed out as none and the holder is cleared, even though it was
    // preset to the real fake.
    shell.withheld.insert("OPT");
    OptionsService* options = &shell.options;
    EXPECT_EQ(shell.AcquireService("OPT", &options), 0);
    EXPECT_EQ(options, nullptr);
    // Releasing what came back as none is expected to raise no problem, as the final check shows.
    shell.ReleaseService("OPT", &options);

    shell.files.Add("Pilots\\a.plt", "abc");
    // Matches "Pilots\a.plt" although case and slash direction differ.
    const int32_t handle = shell.files.FileOpen("pilots/A.plt");
    ASSERT_NE(handle, -1);
    char buffer[8] = {};
    // Asks for 8 bytes but the file holds only 3, so 3 come back.
    EXPECT_EQ(shell.files.FileRead(handle, buffer, 8), 3);
    shell.files.FileClose(handle);
    EXPECT_EQ(shell.files.FileOpen("missing.plt"), -1);
    // FMG is released only after the file calls, so they all come while the plug-in still holds a
    // service.
    shell.ReleaseService("FMG", &files);
    EXPECT_TRUE(shell.ContractProblems().empty())
        << ::testing::PrintToString(shell.ContractProblems());
}

TEST(FakeShellTest, FaultInjection) {
    fake::FakeShell shell;
    // Counting from 1: allocation 2 fails, allocations 1 and 3 succeed.
    shell.memory.failAt = 2;
    void* first = shell.memory.Allocate(4, 0, 0, "T");
    void* second = shell.memory.Allocate(4, 0, 0, "T");
    void* third = shell.memory.Allocate(4, 0, 0, "T");
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    // With failFromThenOn, allocation 4 (past failAt 2) fails too, making 2 failures and leaving 2
    // live blocks of 4 bytes, 8 bytes in all.
    shell.memory.failFromThenOn = true;
    EXPECT_EQ(shell.memory.Allocate(4, 0, 0, "T"), nullptr);
    EXPECT_EQ(shell.memory.failures, 2);
    EXPECT_EQ(shell.memory.LiveBlocks("T"), 2);
    EXPECT_EQ(shell.memory.LiveBytes("T"), 8u);
    // Both live blocks are freed so the memory check at the end finds nothing left.
    shell.memory.Free(first);
    shell.memory.Free(third);
    EXPECT_TRUE(shell.ContractProblems().empty());
}

} // namespace
