// What Tab offers at the prompt, from the tables of steps and checks and from the screen on show.
#include "host/driver/completion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/driver/expectations.h"
#include "tests/host/game_folder.h"

namespace host {
namespace {

using Words = std::vector<std::string>;

TEST(CompletionTest, OffersWhatTheStepTakesWhereThePersonTypes) {
    GameFolder folder;
    auto session = OpenSession(folder, PORTICO_PLUGIN);
    const GameShell& shell = session->Shell();
    // With no screen loaded: steps, screens and checks, and nothing of a screen.
    const struct Case {
        const char* before;
        size_t start;
        Words words;
    } withoutScreen[] = {
        {"lo", 0, {"load"}},
        {"L", 0, {"load", "leave"}},
        {"load ", 5, {"Main", "SingleMission"}},
        {"LOAD s", 5, {"SingleMission"}},
        {"expect sel", 7, {"selected"}},
        {"expect screen ", 14, {"Main", "SingleMission", "none"}},
        {"failio 3 ", 9, {"on"}},
        {"press ", 6, {}},
        {"frobnicate ", 11, {}},
        {"leave ", 6, {}},
    };
    for (const Case& c : withoutScreen) {
        SCOPED_TRACE(c.before);
        const Completion got = CompleteStep(shell, c.before);
        EXPECT_EQ(got.start, c.start);
        EXPECT_EQ(got.words, c.words);
        EXPECT_EQ(got.notes.size(), got.words.size());
    }
    EXPECT_EQ(CompleteStep(shell, "").words, StepNames());
    EXPECT_EQ(CompleteStep(shell, "expect ").words, ExpectationNames());

    // The single-mission screen: its buttons, sub-menus, lists, rows and pages.
    ASSERT_EQ(session->RunStep("load SingleMission", "t"), kExitOk);
    const Case withScreen[] = {
        {"press ", 6, {"1", "2", "3", "4", "5"}},
        {"select ", 7, {"6", "7"}},
        {"select 6 ", 9, {"1", "2", "3", "4", "5", "6", "7", "8"}},
        {"select 6 4 ",
         11,
         {"\"Desert Basin\"", "\"Mountain Valley\"", "\"North Coast\"", "\"island chain\""}},
        // A text is matched ignoring case, inside its quotes or not, and offered quoted, once
        // however many rows share it.
        {"select 6 2 sea", 11, {"\"Sea Hawk\""}},
        {"select 6 2 \"sw", 11, {"\"Swift\""}},
        {"select 6 4 \"Island", 11, {"\"island chain\""}},
        // A digit asks for an index.
        {"select 6 2 1", 11, {"1", "10"}},
        {"expect selected 6 3 ", 20, {"0", "1", "2", "3"}},
        {"expect text 7 ", 14, {"1", "3", "4", "5", "14"}},
        {"expect enabled ", 15, {"1", "2", "3", "4", "5"}},
        {"page ", 5, {"2", "3"}},
        {"select 9 ", 9, {}}, // no such sub-menu
        {"key ", 4, {}},      // a key code: nothing the shell can offer
    };
    for (const Case& c : withScreen) {
        SCOPED_TRACE(c.before);
        const Completion got = CompleteStep(shell, c.before);
        EXPECT_EQ(got.start, c.start);
        EXPECT_EQ(got.words, c.words);
    }
    // The choices are told with what they are.
    const Completion buttons = CompleteStep(shell, "press ");
    EXPECT_EQ(buttons.notes, (Words{"Back", "New Mission", "Load Mission", "Briefing", "Fly"}));
    EXPECT_EQ(session->Finish(), kExitOk);
}

} // namespace
} // namespace host
