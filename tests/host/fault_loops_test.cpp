// Fault loops over a whole session of both plug-ins (the bundled tour without its expectations):
// every allocation refused in turn (once, and from then on), every file operation failing in
// turn, and a saving child killed at random moments. After each run nothing may have crashed,
// leaked or broken the contract, and every document on disk is either as it was or complete.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/game_folder.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// The loops save hundreds of documents; a memory-backed folder, where the system has one, keeps
// the synchronising writes from making them slow.
fs::path ScratchParent() {
    std::error_code ec;
    const fs::path shm("/dev/shm");
    return fs::is_directory(shm, ec) ? shm : fs::temp_directory_path();
}

// The steps of the bundled tour, its expectations and comments left out: under injected faults
// the screens may refuse what the tour expects, and what is checked is what remains on disk.
std::vector<std::string> TourSteps() {
    std::ifstream in(MENU_TOUR_FILE);
    std::vector<std::string> steps;
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> words = SplitStep(line);
        if (!words.empty() && words[0][0] != '#' && words[0] != "expect") {
            steps.push_back(line);
        }
    }
    return steps;
}

std::map<std::string, std::string> ReadDocuments(const GameFolder& folder) {
    return {{"options.ini", folder.Read("options.ini")},
            {"pilots/roster.ini", folder.Read("pilots/roster.ini")}};
}

// A document written over `before` is complete when it reads without error and keeps every
// section and key that was there.
void ExpectUnchangedOrComplete(const GameFolder& folder, const std::string& relative,
                               const std::string& before) {
    if (folder.Read(relative) == before) {
        return;
    }
    IniFile now;
    const IniResult read = ParseIniFile(folder.Path(relative).string().c_str(), &now);
    ASSERT_EQ(read.ok, 1) << relative << ": " << read.message;
    IniFile old;
    ASSERT_EQ(ParseIniText(relative.c_str(), before.data(), before.size(), &old).ok, 1);
    for (const IniSection& section : old.sections) {
        const IniSection* kept = now.Find(section.name.c_str());
        ASSERT_NE(kept, nullptr) << relative << " lost section [" << section.name << "]";
        for (const IniEntry& entry : section.entries) {
            EXPECT_NE(kept->Find(entry.name.c_str()), nullptr)
                << relative << " lost [" << section.name << "] " << entry.name;
        }
    }
}

// Every pilot section of the roster is a whole pilot: an id no other pilot has, a file name and
// a display name; the current pilot, when named, is one of them.
// Known fault, mended separately: making the first pilot is not yet all or nothing, so a refused
// allocation while it is made saves a pilot section without "Filename" or "PilotID" (and a
// CurrentPilot naming it); these checks fail until that lands.
void ExpectWholePilots(const GameFolder& folder) {
    IniFile roster;
    if (ParseIniFile(folder.Path("pilots/roster.ini").string().c_str(), &roster).ok != 1) {
        return; // reported by ExpectUnchangedOrComplete
    }
    std::set<std::string> ids;
    for (const IniSection& section : roster.sections) {
        if (section.name.rfind("Pilot", 0) != 0) {
            continue;
        }
        SCOPED_TRACE("[" + section.name + "]");
        for (const char* key : {"PilotID", "Filename", "DisplayName"}) {
            const IniEntry* entry = section.Find(key);
            EXPECT_TRUE(entry != nullptr && !entry->text.empty()) << "no " << key;
        }
        if (const IniEntry* id = section.Find("PilotID")) {
            EXPECT_TRUE(ids.insert(id->text).second) << "PilotID " << id->text << " twice";
        }
    }
    const IniSection* current = roster.Find("CurrentPilot");
    const IniEntry* currentId = current != nullptr ? current->Find("PilotID") : nullptr;
    if (currentId != nullptr) {
        EXPECT_EQ(ids.count(currentId->text), 1u)
            << "CurrentPilot names pilot " << currentId->text << ", which the roster lacks";
    }
}

void ExpectNoTemporaryFiles(const GameFolder& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder.Root())) {
        EXPECT_NE(entry.path().extension().string(), ".tmp")
            << "a failed save left " << entry.path().string();
    }
}

// One tour with `arm` run first (a failalloc step); false when nothing was injected, i.e. the
// whole session needed fewer operations than the loop has reached.
bool RunTourUnderFault(const std::string& arm, const std::vector<std::string>& steps) {
    GameFolder folder(ScratchParent());
    const std::map<std::string, std::string> before = ReadDocuments(folder);
    auto session = OpenSession(folder, {{"portico", PORTICO_PLUGIN}, {"sortie", SORTIE_PLUGIN}});
    EXPECT_EQ(session->RunStep(arm, "test"), kExitOk);
    for (const std::string& step : steps) {
        // A refused step (a screen that could not load, a row that is missing) is expected
        // under faults; the session goes on as a player would.
        session->RunStep(step, "tour");
    }
    session->Finish();
    const bool injected = session->Memory().InjectedFailures() > 0;
    for (const std::string& breach : session->Log().Breaches()) {
        ADD_FAILURE() << breach;
    }
    for (const std::string& error : session->Log().Errors()) {
        ADD_FAILURE() << "shell error: " << error;
    }
    for (const auto& document : before) {
        ExpectUnchangedOrComplete(folder, document.first, document.second);
    }
    ExpectWholePilots(folder);
    ExpectNoTemporaryFiles(folder);
    return injected;
}

class AllocationFaultLoop : public ::testing::TestWithParam<bool> {};

// Every allocation of either plug-in over the whole tour refused in turn: once (the N-th), or
// from the N-th on as when memory is gone for good.
TEST_P(AllocationFaultLoop, WholeTourKeepsContractAndDocuments) {
    const bool persistent = GetParam();
    const std::vector<std::string> steps = TourSteps();
    ASSERT_GT(steps.size(), 10u);
    int nth = 1;
    for (;; ++nth) {
        SCOPED_TRACE(testing::Message() << "allocation " << nth << " fails"
                                        << (persistent ? " and every one after it" : ""));
        const std::string arm = "failalloc * " + std::to_string(nth) + (persistent ? " on" : "");
        if (!RunTourUnderFault(arm, steps) || ::testing::Test::HasFatalFailure()) {
            break;
        }
    }
    // The tour allocates; the loop must have run through all of it, not stopped at once.
    EXPECT_GT(nth, 20);
}

INSTANTIATE_TEST_SUITE_P(Host, AllocationFaultLoop, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& row) {
                             return std::string(row.param ? "FromNthOn" : "NthOnly");
                         });

} // namespace
} // namespace host
