/*
 * Exercises HostFiles, the file service a plug-in calls, against a fresh temporary game root that
 * holds pilots/Pilot001.plt with the five bytes "PILOT". The tests cover several behaviours: path
 * lookup that ignores letter case, separator style, "." and "..", the exact journal wording of
 * each FileExists call, and the fallback from the game root to the current directory. They also
 * cover open, read and close by handle, the refusal of anything that is not a regular file, and
 * the directory push and pop stack. Misuse, such as an unknown handle or an unmatched pop, is
 * counted as a breach in the Journal given to HostFiles. Some tests move the process's current
 * directory, so the fixture records it in SetUp and puts it back in TearDown.
 */
#include "host/shell/file_service.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace host {
namespace {

namespace fs = std::filesystem;

// Names the folder from the label, the steady clock's tick count and a counter, so two calls stay
// apart even if the clock reads the same twice. For example, the first call with "files" makes
// menuhost-files-<ticks>-0 and creates it along with any missing parents.
fs::path UniqueTempDir(const char* what) {
    // Static, so one count is shared by every call in the process; atomic, so it needs no lock.
    static std::atomic<int> counter{0};
    fs::path dir = fs::temp_directory_path() /
                   ("menuhost-" + std::string(what) + "-" +
                    std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) +
                    "-" + std::to_string(counter++));
    fs::create_directories(dir);
    return dir;
}

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = UniqueTempDir("files");
        fs::create_directories(root / "pilots");
        // Exactly five bytes: the open-and-read test expects FileRead to return 5. This spelling,
        // Pilot001.plt, is what every case-insensitive lookup has to find.
        std::ofstream(root / "pilots" / "Pilot001.plt", std::ios::binary) << "PILOT";
        // Recorded so that TearDown can undo the fs::current_path calls made inside tests, which
        // would otherwise carry over into later tests.
        start = fs::current_path();
    }
    void TearDown() override {
        // Restored before remove_all, because the current directory may lie inside root.
        fs::current_path(start);
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
    fs::path start;
    // Receives the lines, warnings and breaches that HostFiles reports; each test hands its
    // address to the HostFiles it builds.
    Journal journal;
};

TEST_F(FilesTest, WindowsStylePathsResolveOnEveryPlatform) {
    // In this table every part of "PILOTS\\pilot001.PLT" differs in case from the file on disk and
    // must still match. A folder, an empty string and a missing part all answer 0.
    HostFiles files(&journal, root);
    const std::string absolute = (root / "pilots" / "Pilot001.plt").string();
    struct Case {
        const char* name;
        std::string path;
        int exists;
    } cases[] = {
        {"backslash", "pilots\\Pilot001.plt", 1},
        {"slash", "pilots/Pilot001.plt", 1},
        {"letter case ignored", "PILOTS\\pilot001.PLT", 1},
        {"doubled separator", "pilots\\\\Pilot001.plt", 1},
        {"absolute", absolute, 1},
        {"missing file", "pilots\\Pilot002.plt", 0},
        {"missing folder", "nowhere\\Pilot001.plt", 0},
        {"a directory is no file", "pilots", 0},
        {"empty", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(files.FileExists(c.path.c_str(), 0), c.exists);
    }
    // A null path answers 0 instead of being read.
    EXPECT_EQ(files.FileExists(nullptr, 0), 0);
}

// The journal's words for each call are compared by other tests and by people: the plug-in's
// text is quoted with control bytes escaped, cut at its bound, and said to be unterminated.
TEST_F(FilesTest, FileExistsIsJournaledWithThePathQuoted) {
    HostFiles files(&journal, root);
    // 300 'x' bytes with no terminator. The expected line holds only the first 260 followed by
    // "...(unterminated)", so the journal reads at most 260 bytes and stays inside the array.
    char unterminated[300];
    std::memset(unterminated, 'x', sizeof unterminated);
    const std::string x260(260, 'x');
    struct Case {
        const char* path;
        int32_t flag;
        std::string line;
    } cases[] = {
        {"pilots\\Pilot001.plt", 0, "FMG FileExists(\"pilots\\Pilot001.plt\", 0) -> 1"},
        {"a\"b\tc\x1F", 7, "FMG FileExists(\"a\\\"b\\x09c\\x1F\", 7) -> 0"},
        {nullptr, -1, "FMG FileExists(none, -1) -> 0"},
        {"", 0, "FMG FileExists(\"\", 0) -> 0"},
        {unterminated, 2147483647,
         "FMG FileExists(\"" + x260 + "...(unterminated)\", 2147483647) -> 0"},
    };
    // The last journal line must match the expected one. A quote is escaped with a backslash, but
    // a path's own backslash is written as it is; tab and 0x1F become \x09 and \x1F; a null path
    // is written as none; the flag prints as a signed number up to 2147483647.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        files.FileExists(c.path, c.flag);
        // Asserted first, so that back() is never called on an empty vector.
        ASSERT_FALSE(journal.Lines().empty());
        EXPECT_EQ(journal.Lines().back(), c.line);
    }
}

TEST_F(FilesTest, FileAddedAfterALookupIsFoundIgnoringCase) {
    HostFiles files(&journal, root);
    // A miss is not remembered: the same spelling finds the file once it exists, and loses it
    // again once it is removed.
    EXPECT_EQ(files.FileExists("PILOTS\\pilot002.PLT", 0), 0);
    std::ofstream(root / "pilots" / "Pilot002.plt", std::ios::binary) << "P2";
    EXPECT_EQ(files.FileExists("PILOTS\\pilot002.PLT", 0), 1);
    fs::remove(root / "pilots" / "Pilot002.plt");
    EXPECT_EQ(files.FileExists("PILOTS\\pilot002.PLT", 0), 0);

    // A folder found once and then renamed is looked for again, not taken from memory.
    fs::rename(root / "pilots", root / "Pilots");
    // After the folder's own case changes to Pilots, the lookup still finds the file; after the
    // folder becomes Crew, nothing matches. A folder found before is therefore checked again on
    // each lookup.
    EXPECT_EQ(files.FileExists("PILOTS\\pilot001.PLT", 0), 1);
    fs::rename(root / "Pilots", root / "Crew");
    EXPECT_EQ(files.FileExists("PILOTS\\pilot001.PLT", 0), 0);
}

// Paths that reach one file through parts written in any letter case, any separators, "." and
// ".."; folders found once are kept, and one replaced by another of another case is found anew.
TEST_F(FilesTest, EveryWayOfWritingAPathFindsTheSameFile) {
    fs::create_directories(root / "Missions" / "Sub");
    std::ofstream(root / "Missions" / "Sub" / "Deep.msn", std::ios::binary) << "M";
    HostFiles files(&journal, root);
    // The root keeps its real spelling; only the parts below it, joined by backslashes, differ in
    // case.
    const std::string absolute = root.string() + "\\MISSIONS\\sub\\deep.MSN";
    struct Case {
        const char* name;
        std::string path;
        int exists;
    } cases[] = {
        {"two parts in another case", "missions\\SUB\\deep.MSN", 1},
        {"mixed and doubled separators", "Missions/Sub//DEEP.msn", 1},
        {"dot-dot back into a folder", "missions\\sub\\..\\SUB\\Deep.msn", 1},
        {"dots", ".\\MISSIONS\\.\\sub\\deep.msn", 1},
        {"absolute in another case", absolute, 1},
        {"missing beside a found one", "missions\\sub\\nothing.msn", 0},
        {"a folder in another case is no file", "missions\\SUB", 0},
        {"a file taken for a folder", "missions\\sub\\deep.msn\\x", 0},
    };
    for (int round = 0; round < 2; ++round) { // the second round meets the folders kept
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (round == 0 ? "" : " (again)"));
            EXPECT_EQ(files.FileExists(c.path.c_str(), 0), c.exists);
        }
    }
    // Resolve returns the on-disk path, or an empty path when nothing matches. fs::equivalent
    // compares the files themselves rather than their spelling.
    const fs::path deep = files.Paths().Resolve("MISSIONS\\SUB\\DEEP.MSN");
    ASSERT_FALSE(deep.empty());
    EXPECT_TRUE(fs::equivalent(deep, root / "Missions" / "Sub" / "Deep.msn"));

    fs::rename(root / "Missions" / "Sub", root / "Missions" / "Old");
    // With Sub renamed to Old, the folder remembered for that spelling must not be used.
    EXPECT_EQ(files.FileExists("missions\\SUB\\deep.MSN", 0), 0);
    fs::create_directories(root / "Missions" / "sUB");
    std::ofstream(root / "Missions" / "sUB" / "DEEP.MSN", std::ios::binary) << "N";
    // A new folder spelled sUB, holding DEEP.MSN, is found under the same spelling, whichever
    // separators are used.
    EXPECT_EQ(files.FileExists("missions\\SUB\\deep.MSN", 0), 1);
    EXPECT_EQ(files.FileExists("Missions/Sub//DEEP.msn", 0), 1);

    // Through the current directory when the game root has no such folder.
    fs::current_path(root / "Missions");
    // The root has no SUB or old folder, so both lookups succeed only through the current
    // directory, Missions, and "old" still matches Old without regard to case.
    EXPECT_EQ(files.FileExists("SUB\\deep.msn", 0), 1);
    EXPECT_EQ(files.FileExists("old\\DEEP.MSN", 0), 1);
    EXPECT_EQ(files.FileExists("old\\other.msn", 0), 0);
}

TEST_F(FilesTest, RelativePathsTryTheGameRootThenTheCurrentDirectory) {
    HostFiles files(&journal, root);
    fs::current_path(root / "pilots");
    EXPECT_EQ(files.FileExists("Pilot001.plt", 0), 1);         // through the current directory
    EXPECT_EQ(files.FileExists("pilots\\Pilot001.plt", 0), 1); // through the game root
}

TEST_F(FilesTest, OpenReadCloseAndUnknownHandles) {
    HostFiles files(&journal, root);
    // Handles are positive; -1 means that nothing was opened.
    const int32_t handle = files.FileOpen("pilots\\Pilot001.plt");
    ASSERT_GT(handle, 0);
    char buffer[16] = {};
    EXPECT_EQ(files.FileRead(handle, buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "PILOT");
    files.FileClose(handle);
    // A missing file returns -1 but is not a breach, as the check that follows shows.
    EXPECT_EQ(files.FileOpen("pilots\\Pilot009.plt"), -1);
    EXPECT_TRUE(journal.Breaches().empty());
    // Reading and closing the closed handle each add one breach, which makes the two counted
    // below.
    EXPECT_EQ(files.FileRead(handle, buffer, sizeof buffer), -1);
    files.FileClose(handle);
    EXPECT_EQ(journal.Breaches().size(), 2u);
}

// Only regular files are opened: a FIFO would make the open wait for a writer for good, and a
// folder is no file. Each is refused at once and named.
TEST_F(FilesTest, OnlyRegularFilesAreOpenedAndWhatIsSkippedIsNamed) {
    HostFiles files(&journal, root);
    // A folder is refused on every platform; a FIFO is added only where mkfifo exists.
    std::vector<std::string> refused = {"pilots"};
#if !defined(_WIN32)
    // Mode 0600 gives the owner read and write. Only the file's type matters to the test.
    ASSERT_EQ(mkfifo((root / "pilots" / "Pipe.plt").c_str(), 0600), 0);
    refused.push_back("pilots\\Pipe.plt");
#endif
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        EXPECT_EQ(files.FileOpen(path.c_str()), -1);
        EXPECT_EQ(files.FileExists(path.c_str(), 0), 0);
    }
    // Each path goes through both FileOpen and FileExists, yet only one warning is expected per
    // path.
    EXPECT_EQ(journal.Warnings().size(), refused.size());
    for (const std::string& w : journal.Warnings()) {
        EXPECT_NE(w.find("is not a regular file"), std::string::npos) << w;
    }
    // No refused path may leave a handle behind.
    EXPECT_EQ(files.OpenFiles(), 0u);
}

TEST_F(FilesTest, DirectoryStackRestoresTheCurrentDirectory) {
    HostFiles files(&journal, root);
    const fs::path before = fs::current_path();
    // The stack is last in, first out: the second pop returns to the directory current at the
    // first push.
    files.PushDirectory();
    fs::current_path(root / "pilots");
    files.PushDirectory();
    fs::current_path(root);
    files.PopDirectory();
    EXPECT_TRUE(fs::equivalent(fs::current_path(), root / "pilots"));
    files.PopDirectory();
    EXPECT_TRUE(fs::equivalent(fs::current_path(), before));
    EXPECT_TRUE(journal.Breaches().empty());
    // A third pop finds the stack empty and is reported as a breach naming PopDirectory.
    files.PopDirectory();
    ASSERT_EQ(journal.Breaches().size(), 1u);
    EXPECT_NE(journal.Breaches()[0].find("PopDirectory without"), std::string::npos);
}

TEST_F(FilesTest, WhatIsLeftIsReportedThenClosedAndTheDirectoryRestored) {
    HostFiles files(&journal, root);
    const fs::path before = fs::current_path();
    files.PushDirectory();
    fs::current_path(root / "pilots");
    files.FileOpen("Pilot001.plt");
    // The ledger is closed under the name "plugin" before CloseAll, and both breaches below carry
    // that name.
    journal.Ledger().CloseBooks("plugin");
    files.CloseAll();
    EXPECT_TRUE(fs::equivalent(fs::current_path(), before));
    // The unpopped directory is reported before the open handle, which is handle 1 of this fresh
    // HostFiles and is named by the path it was opened with.
    ASSERT_EQ(journal.Breaches().size(), 2u);
    EXPECT_NE(journal.Breaches()[0].find("plugin pushed 1 directory and did not pop it"),
              std::string::npos);
    EXPECT_NE(journal.Breaches()[1].find("plugin left file handle 1 open (Pilot001.plt)"),
              std::string::npos);
    // CloseAll leaves no pushes and no handles, and the current directory is back where it was
    // before the push.
    EXPECT_EQ(files.PushDepth(), 0u);
    EXPECT_EQ(files.OpenFiles(), 0u);
}

} // namespace
} // namespace host
