#include "host/driver/scratch_copy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/game_folder.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace host {
namespace {

// A FIFO in the game folder is neither opened (it would wait for a writer for good) nor
// copied; it is named, and everything else is copied.
TEST(ScratchCopyTest, CopiesFoldersAndFilesAndNamesWhatItSkips) {
#if defined(_WIN32)
    GTEST_SKIP() << "no FIFOs in Windows folders";
#else
    GameFolder folder;
    ASSERT_EQ(mkfifo(folder.Path("missions/Pipe.MSN").c_str(), 0600), 0);
    const std::filesystem::path parent = folder.Root().string() + "-scratch";
    struct RemoveAfter {
        std::filesystem::path path;
        ~RemoveAfter() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    } removeAfter{parent};
    std::string error;
    std::vector<std::string> skipped;
    const std::filesystem::path copy = MakeScratchCopy(folder.Root(), parent, &error, &skipped);
    ASSERT_FALSE(copy.empty()) << error;
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_NE(skipped[0].find("Pipe.MSN: not a regular file"), std::string::npos) << skipped[0];
    EXPECT_FALSE(std::filesystem::exists(copy / "missions" / "Pipe.MSN"));
    std::ifstream copied(copy / "missions" / "First Light.MSN", std::ios::binary);
    std::ostringstream bytes;
    bytes << copied.rdbuf();
    EXPECT_EQ(bytes.str(), folder.Read("missions/First Light.MSN"));
    EXPECT_TRUE(std::filesystem::is_regular_file(copy / "text" / "MenuText.str"));
#endif
}

} // namespace
} // namespace host
