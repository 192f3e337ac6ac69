// Fault loops over a whole session of both plug-ins (the bundled tour without its expectations):
// every allocation refused in turn (once, and from then on), every file operation failing in
// turn, and a saving child killed at random moments. After each run nothing may have crashed,
// leaked or broken the contract, and every document on disk is either as it was or complete.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "file_size_limit.h"
#include "host/ini/ini_document.h"
#include "host/shell/file_faults.h"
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
// (A refused allocation while the first pilot was made once saved a section without "Filename"
// or "PilotID", and a CurrentPilot naming it.)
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

// One way to inject faults: the step that arms it for the N-th operation, and how many
// operations it refused.
struct FaultKind {
    const char* name;
    const char* step; // "failalloc *" or "failio"
    bool persistent;
    // A failed save is the shell's error to report (what could not be written, that the file on
    // disk is unchanged); a refused allocation of a plug-in is not.
    bool shellReports;
    size_t (*injected)(Session& session);
};

void PrintTo(const FaultKind& kind, std::ostream* os) {
    *os << kind.name;
}

// One tour with the fault armed for operation `nth`; false when nothing was injected, i.e. the
// whole session needed fewer operations than that. `pluginSaveFailed` is set when a save of the
// roster, which the main-screen plug-in writes itself, was among the failed operations.
bool RunTourUnderFault(const FaultKind& kind, int nth, const std::vector<std::string>& steps,
                       bool* pluginSaveFailed) {
    GameFolder folder(ScratchParent());
    const std::map<std::string, std::string> before = ReadDocuments(folder);
    auto session = OpenSession(folder, {{"portico", PORTICO_PLUGIN}, {"sortie", SORTIE_PLUGIN}});
    const std::string arm =
        std::string(kind.step) + " " + std::to_string(nth) + (kind.persistent ? " on" : "");
    EXPECT_EQ(session->RunStep(arm, "test"), kExitOk);
    for (const std::string& step : steps) {
        // A refused step (a screen that could not load, a row that is missing) is expected
        // under faults; the session goes on as a player would.
        session->RunStep(step, "tour");
    }
    const bool injected = kind.injected(*session) > 0;
    session->Finish();
    *pluginSaveFailed =
        *pluginSaveFailed || Mentions(session->Shell().Journal().Lines(), "roster.ini.tmp fails");
    for (const std::string& breach : session->Shell().Journal().Breaches()) {
        ADD_FAILURE() << breach;
    }
    for (const std::string& error : session->Shell().Journal().Errors()) {
        if (!kind.shellReports) {
            ADD_FAILURE() << "shell error: " << error;
        } else {
            EXPECT_NE(error.find("unchanged"), std::string::npos) << error;
        }
    }
    for (const auto& document : before) {
        ExpectUnchangedOrComplete(folder, document.first, document.second);
    }
    ExpectWholePilots(folder);
    ExpectNoTemporaryFiles(folder);
    return injected;
}

size_t AllocationsRefused(Session& session) {
    return session.Shell().Services().memory.InjectedFailures();
}

size_t FileOperationsFailed(Session&) {
    return FileFaults::OfProcess().Injected();
}

class FaultLoop : public ::testing::TestWithParam<FaultKind> {};

// Every allocation of either plug-in, and every file operation, over the whole tour fails in
// turn: once (the N-th), or from the N-th on, as when memory or the disk is gone for good.
TEST_P(FaultLoop, WholeTourKeepsContractAndDocuments) {
    const FaultKind& kind = GetParam();
    const std::vector<std::string> steps = TourSteps();
    ASSERT_GT(steps.size(), 10u);
    int nth = 1;
    bool pluginSaveFailed = false;
    for (;; ++nth) {
        SCOPED_TRACE(testing::Message() << "operation " << nth << " fails"
                                        << (kind.persistent ? " and every one after it" : ""));
        if (!RunTourUnderFault(kind, nth, steps, &pluginSaveFailed) ||
            ::testing::Test::HasFatalFailure()) {
            break;
        }
    }
    // The tour allocates and saves; the loop must have gone through all of it, and file faults
    // must reach the saves the plug-in makes itself, not only the shell's.
    EXPECT_GT(nth, 10);
    EXPECT_TRUE(pluginSaveFailed || !kind.shellReports);
}

INSTANTIATE_TEST_SUITE_P(
    Host, FaultLoop,
    ::testing::Values(
        FaultKind{"AllocationNthOnly", "failalloc *", false, false, AllocationsRefused},
        FaultKind{"AllocationFromNthOn", "failalloc *", true, false, AllocationsRefused},
        FaultKind{"FileOperationNthOnly", "failio", false, true, FileOperationsFailed},
        FaultKind{"FileOperationFromNthOn", "failio", true, true, FileOperationsFailed}),
    [](const ::testing::TestParamInfo<FaultKind>& row) { return std::string(row.param.name); });

// ---- a saving child killed at random moments --------------------------------------------------

// One generation of a document: enough keys that writing it takes many write calls, so that a
// kill can land inside the write.
std::string Generation(const std::string& section, int generation) {
    std::string text;
    for (int s = 1; s <= 40; ++s) {
        text += "[" + section + std::to_string(s) + "]\n";
        for (int k = 1; k <= 12; ++k) {
            text += "Key" + std::to_string(k) + "=generation " + std::to_string(generation) +
                    " of key " + std::to_string(k) + " in section " + std::to_string(s) + "\n";
        }
    }
    return text;
}

struct SavingChild {
    ConfigDocument* documents[4]; // options and roster, generation 1 then 2
};

int SaveUntilKilled(void* context) {
    auto* child = static_cast<SavingChild*>(context);
    for (;;) {
        for (ConfigDocument* document : child->documents) {
            if (document->Save(nullptr) == 0) {
                return 1;
            }
        }
    }
}

// The child saves the options and the roster over and over, alternating two generations, and is
// killed after a random delay; each file must then hold the old document or one of the two
// generations whole, never a mix or a cut-off copy.
TEST(CrashMidSave, KilledSaverLeavesEveryDocumentOldOrNew) {
    if (!FileSizeLimitSupported()) {
        GTEST_SKIP() << "no fork on this platform";
    }
    GameFolder folder(ScratchParent());
    const std::vector<std::pair<std::string, std::string>> files = {{"options.ini", "Options"},
                                                                    {"pilots/roster.ini", "Pilot"}};
    std::vector<std::vector<IniFile>> accepted(files.size()); // old, generation 1, generation 2
    for (size_t f = 0; f < files.size(); ++f) {
        for (int generation = 0; generation <= 2; ++generation) {
            const std::string text = Generation(files[f].second, generation);
            accepted[f].emplace_back();
            ASSERT_EQ(ParseIniText("", text.data(), text.size(), &accepted[f].back()).ok, 1);
        }
        folder.Write(files[f].first, Generation(files[f].second, 0));
    }
    // The session binds the host's framework, which the documents' memory comes from; the child
    // inherits the loaded documents and only saves.
    auto session = OpenSession(folder, PORTICO_PLUGIN);
    ConfigDocument documents[4];
    SavingChild child{};
    for (int generation = 1; generation <= 2; ++generation) {
        for (size_t f = 0; f < files.size(); ++f) {
            ConfigDocument* doc = &documents[(generation - 1) * 2 + f];
            const std::string text = Generation(files[f].second, generation);
            const std::string path = folder.Path(files[f].first).string();
            ASSERT_EQ(LoadIniDocumentFromText(path.c_str(), text.data(), text.size(), 0, doc).ok,
                      1);
            child.documents[(generation - 1) * 2 + f] = doc;
        }
    }

    std::mt19937 random(20261212);
    std::uniform_int_distribution<long> delay(0, 4000); // microseconds
    int killedWithNewFiles = 0;
    for (int trial = 0; trial < 100; ++trial) {
        SCOPED_TRACE(testing::Message() << "trial " << trial);
        ASSERT_NE(RunAndKillAfter(delay(random), SaveUntilKilled, &child), -1);
        bool changed = false;
        for (size_t f = 0; f < files.size(); ++f) {
            IniFile now;
            const IniResult read = ParseIniFile(folder.Path(files[f].first).string().c_str(), &now);
            ASSERT_EQ(read.ok, 1) << read.message;
            const auto whole =
                std::find_if(accepted[f].begin(), accepted[f].end(),
                             [&](const IniFile& a) { return SameIniContent(a, now); });
            EXPECT_TRUE(whole != accepted[f].end()) << files[f].first << " is torn";
            changed = changed || whole != accepted[f].begin();
        }
        killedWithNewFiles += changed ? 1 : 0;
    }
    // Most kills must have landed while the child was saving, or nothing was tested.
    EXPECT_GT(killedWithNewFiles, 50);
    for (ConfigDocument& doc : documents) {
        DestroyIniDocument(&doc);
    }
    EXPECT_EQ(session->Finish(), kExitOk);
}

} // namespace
} // namespace host
