// The registry: acquisitions and releases are recorded into the ledger and its findings reach
// the journal.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/host/shell/services_fixture.h"

namespace host {
namespace {

TEST_F(ServicesTest, ReleaseWithTheSameIdAndHolderIsCleanAndClearsThePointer) {
    MenuManagerService* held = nullptr;
    EXPECT_EQ(registry.AcquireService("MMG", &held), 1);
    EXPECT_EQ(held, &manager);
    EXPECT_EQ(registry.ReleaseService("MMG", &held), 1);
    EXPECT_EQ(held, nullptr);
    journal.Ledger().CloseBooks("plugin");
    EXPECT_TRUE(journal.Breaches().empty());
}

// The rules themselves are tested against the ledger; here, that the registry feeds it and
// shows its findings in the journal.
TEST_F(ServicesTest, TheRegistryRecordsIntoTheLedgerAndBreachesReachTheJournal) {
    MenuManagerService* kept = nullptr;
    registry.AcquireService("MMG", &kept);
    MenuManagerService* copy = kept;
    EXPECT_EQ(registry.ReleaseService("MMG", &copy), 0);
    EXPECT_EQ(copy, kept); // a release that matched nothing leaves the pointer alone
    journal.Ledger().CloseBooks("plugin");
    ASSERT_EQ(journal.Breaches().size(), 2u);
    EXPECT_TRUE(BreachMentions("[service-release-matches]"));
    EXPECT_TRUE(BreachMentions("plugin did not release MMG [service-released]"));
    EXPECT_NE(std::find(journal.Lines().begin(), journal.Lines().end(),
                        "BREACH " + journal.Breaches()[1]),
              journal.Lines().end());
}

TEST_F(ServicesTest, UnknownServiceIsNoneAndNoBreach) {
    void* held = &held;
    EXPECT_EQ(registry.AcquireService("XYZ", &held), 0);
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(registry.ReleaseService("XYZ", &held), 0);
    journal.Ledger().CloseBooks("plugin");
    EXPECT_TRUE(journal.Breaches().empty());
}

} // namespace
} // namespace host
