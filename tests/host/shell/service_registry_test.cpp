#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "framework/binding.h"
#include "host/ini/ini_loader.h"
#include "host/shell/services.h"

namespace host {
namespace {

class CheckerTest : public ::testing::Test {
protected:
    CheckerTest() {
        shell.Register("MEM", static_cast<MemoryService*>(&memory));
        shell.Register("MMG", static_cast<MenuManagerService*>(&manager));
    }
    bool BreachMentions(const std::string& text) const {
        for (const std::string& b : journal.Breaches()) {
            if (b.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    Journal journal;
    HostMemory memory{&journal};
    HostMenuManager manager{&journal, &memory};
    HostShell shell{&journal};
};

TEST_F(CheckerTest, ReleaseWithTheSameIdAndHolderIsCleanAndClearsThePointer) {
    MenuManagerService* held = nullptr;
    EXPECT_EQ(shell.AcquireService("MMG", &held), 1);
    EXPECT_EQ(held, &manager);
    EXPECT_EQ(shell.ReleaseService("MMG", &held), 1);
    EXPECT_EQ(held, nullptr);
    journal.Ledger().CloseBooks("plugin");
    EXPECT_TRUE(journal.Breaches().empty());
}

// The rules themselves are tested against the ledger; here, that the registry feeds it and
// shows its findings in the journal.
TEST_F(CheckerTest, TheRegistryRecordsIntoTheLedgerAndBreachesReachTheJournal) {
    MenuManagerService* kept = nullptr;
    shell.AcquireService("MMG", &kept);
    MenuManagerService* copy = kept;
    EXPECT_EQ(shell.ReleaseService("MMG", &copy), 0);
    EXPECT_EQ(copy, kept); // a release that matched nothing leaves the pointer alone
    journal.Ledger().CloseBooks("plugin");
    ASSERT_EQ(journal.Breaches().size(), 2u);
    EXPECT_TRUE(BreachMentions("[service-release-matches]"));
    EXPECT_TRUE(BreachMentions("plugin did not release MMG [service-released]"));
    EXPECT_NE(std::find(journal.Lines().begin(), journal.Lines().end(),
                        "BREACH " + journal.Breaches()[1]),
              journal.Lines().end());
}

TEST_F(CheckerTest, UnknownServiceIsNoneAndNoBreach) {
    void* held = &held;
    EXPECT_EQ(shell.AcquireService("XYZ", &held), 0);
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(shell.ReleaseService("XYZ", &held), 0);
    journal.Ledger().CloseBooks("plugin");
    EXPECT_TRUE(journal.Breaches().empty());
}

TEST_F(CheckerTest, RosterMustBeUnlockedThroughItsHolder) {
    ConfigDocument roster;
    manager.roster.SetDocument(&roster);
    ConfigDocument* held = nullptr;
    manager.LockPilotRoster(&held);
    EXPECT_EQ(held, &roster);
    ConfigDocument* other = &roster;
    manager.UnlockPilotRoster(&other);
    EXPECT_TRUE(BreachMentions("through a holder the pilot roster was not lent to"));
    manager.LockPilotRoster(&other);
    EXPECT_TRUE(BreachMentions("while the roster is still locked"));
    manager.UnlockPilotRoster(&held);
    EXPECT_EQ(held, nullptr);
    journal.Ledger().CloseBooks("plugin");
    EXPECT_TRUE(BreachMentions("plugin did not give the pilot roster back"));
    EXPECT_EQ(journal.Ledger().Outstanding(LentDocument::PilotRoster), 0u);
}

TEST_F(CheckerTest, BlocksAPluginAddedToALentDocumentBelongToTheShellOnceGivenBack) {
    InternalShell internal(&shell);
    BindShell("MAIN", &internal); // the document's blocks are made under the plug-in's tag
    const size_t banners = memory.Use("MAIN").liveBlocks;
    ConfigDocument document;
    ASSERT_EQ(InitEmptyIniDocument(&document, "roster.ini", 0), 1);
    document.SetInt("Pilot001", "PilotID", 1);
    document.SetString("Pilot001", "Filename", "Pilot001.plt");
    document.SetInt("CurrentPilot", "PilotID", 1);
    // Two sections with their list nodes, three values with theirs, and the pool.
    EXPECT_EQ(memory.Use("MAIN").liveBlocks, banners + 11);
    EXPECT_EQ(AdoptDocument(&memory, &document), 11u);
    EXPECT_EQ(memory.Use("MAIN").liveBlocks, banners);
    DestroyIniDocument(&document);
    EXPECT_EQ(UnbindShell("MAIN"), 1); // frees the banner texts, then ReleaseTag finds nothing
    EXPECT_TRUE(journal.Breaches().empty());
    EXPECT_EQ(memory.Use("MAIN").liveBlocks, 0u);
    EXPECT_EQ(memory.Use(kHostTag).liveBlocks, 0u);
}

TEST_F(CheckerTest, CommitWritesTheOptionsOnlyWhenTheyWereReadCompletely) {
    InternalShell internal(&shell);
    BindShell(kHostTag, &internal);
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("menuhost-options-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".ini");
    { std::ofstream(file, std::ios::binary) << "[Pilot]\nLastName=Varga\n"; }
    ConfigDocument document;
    ASSERT_EQ(LoadIniDocument(file.string().c_str(), 1, &document).ok, 1);
    HostOptions options(&journal, &memory);
    options.options.SetDocument(&document);
    for (bool complete : {false, true}) {
        SCOPED_TRACE(complete ? "complete" : "incomplete");
        options.complete = complete;
        ConfigDocument* held = nullptr;
        options.GetOptions(&held);
        ASSERT_EQ(held, &document);
        held->SetInt("SingleMission", "MissionYear", 1975);
        options.CommitOptions(&held);
        EXPECT_EQ(held, nullptr);
        std::ifstream in(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        EXPECT_EQ(bytes.str(), complete ? "[Pilot]\r\nLastName=Varga\r\n\r\n"
                                          "[SingleMission]\r\nMissionYear=1975\r\n\r\n"
                                        : "[Pilot]\nLastName=Varga\n");
    }
    ASSERT_EQ(journal.Errors().size(), 1u);
    EXPECT_NE(journal.Errors()[0].find("not read completely"), std::string::npos);
    EXPECT_TRUE(journal.Breaches().empty());
    DestroyIniDocument(&document);
    UnbindShell(kHostTag);
    std::error_code ec;
    std::filesystem::remove(file, ec);
}

} // namespace
} // namespace host
