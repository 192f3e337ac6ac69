// Lent documents: given back through their holder, and what a plug-in added to them becomes the
// shell's.
#include <gtest/gtest.h>

#include "framework/binding.h"
#include "host/ini/ini_document.h"
#include "host/ini/ini_loader.h"
#include "host/shell/lent_documents.h"
#include "tests/host/shell/services_fixture.h"

namespace host {
namespace {

TEST_F(ServicesTest, RosterMustBeUnlockedThroughItsHolder) {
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

TEST_F(ServicesTest, BlocksAPluginAddedToALentDocumentBelongToTheShellOnceGivenBack) {
    InternalShell internal(&registry);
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

} // namespace
} // namespace host
