// The journal of a session that stays open: the lines not yet shown are all there, and of those
// shown only the latest, within the journal's budget; what went wrong is kept whole.
#include "host/shell/journal.h"

#include <gtest/gtest.h>

#include <string>

namespace host {
namespace {

TEST(JournalTest, KeepsEveryUnshownLineAndTheLatestShownWithinItsBudget) {
    Journal journal;
    journal.Breach("the first breach");
    journal.Warn("a warning");
    const std::string payload(100, 'x');
    // Three budgets of lines, none shown yet: a step's lines are all kept until shown.
    size_t recorded = 2;
    size_t bytes = 0;
    while (bytes < 3 * Journal::kKeptBytes) {
        const std::string line = "line " + std::to_string(recorded) + " " + payload;
        bytes += line.size() + sizeof(std::string);
        journal.Record(line);
        ++recorded;
    }
    ASSERT_EQ(journal.Lines().size(), recorded);
    EXPECT_EQ(journal.FirstNew(), 0u);
    EXPECT_EQ(journal.Dropped(), 0u);

    journal.MarkShown();
    const size_t kept = journal.Lines().size();
    EXPECT_GT(journal.Dropped(), 0u);
    EXPECT_EQ(journal.Dropped() + kept, recorded);
    size_t keptBytes = 0;
    for (const std::string& line : journal.Lines()) {
        keptBytes += line.size() + sizeof(std::string);
    }
    EXPECT_LE(keptBytes, Journal::kKeptBytes);
    EXPECT_GT(keptBytes, Journal::kKeptBytes / 4) << "the latest lines stay for the journal step";
    EXPECT_EQ(journal.Lines().back(), "line " + std::to_string(recorded - 1) + " " + payload);
    EXPECT_EQ(journal.FirstNew(), kept);

    // A new line is the first new one, wherever the dropped lines left the index.
    journal.Note("after");
    ASSERT_EQ(journal.FirstNew() + 1, journal.Lines().size());
    EXPECT_EQ(journal.Lines()[journal.FirstNew()], "shell: after");
    // Breaches and warnings are never dropped.
    EXPECT_EQ(journal.Breaches(), std::vector<std::string>{"the first breach"});
    EXPECT_EQ(journal.Warnings(), std::vector<std::string>{"a warning"});
}

TEST(JournalTest, AJournalWithinItsBudgetKeepsEveryLine) {
    Journal journal;
    for (int i = 0; i < 1000; ++i) {
        journal.Record("call " + std::to_string(i));
        journal.MarkShown();
    }
    EXPECT_EQ(journal.Lines().size(), 1000u);
    EXPECT_EQ(journal.Dropped(), 0u);
    EXPECT_EQ(journal.Lines().front(), "call 0");
}

} // namespace
} // namespace host
