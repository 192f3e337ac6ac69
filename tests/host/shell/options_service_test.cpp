// OPT: a commit writes the options back only when they were read completely.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "framework/binding.h"
#include "host/ini/ini_document.h"
#include "host/ini/ini_loader.h"
#include "host/shell/options_service.h"
#include "tests/host/shell/services_fixture.h"

namespace host {
namespace {

TEST_F(ServicesTest, CommitWritesTheOptionsOnlyWhenTheyWereReadCompletely) {
    InternalShell internal(&registry);
    BindShell(kHostTag, &internal);
    // The steady clock's count in the name keeps separate runs from sharing one file in the
    // temporary directory.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("menuhost-options-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".ini");
    { std::ofstream(file, std::ios::binary) << "[Pilot]\nLastName=Varga\n"; }
    ConfigDocument document;
    ASSERT_EQ(LoadIniDocument(file.string().c_str(), 1, &document).ok, 1);
    HostOptions options(&journal, &memory);
    options.options.SetDocument(&document);
    // The incomplete pass runs first and must leave the file as loaded. The complete pass then
    // writes the Pilot section together with the MissionYear value that both passes set.
    for (bool complete : {false, true}) {
        SCOPED_TRACE(complete ? "complete" : "incomplete");
        options.complete = complete;
        ConfigDocument* held = nullptr;
        options.GetOptions(&held);
        ASSERT_EQ(held, &document);
        held->SetInt("SingleMission", "MissionYear", 1975);
        options.CommitOptions(&held);
        // The commit clears the caller's pointer in both passes, whether or not it writes.
        EXPECT_EQ(held, nullptr);
        std::ifstream in(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        EXPECT_EQ(bytes.str(), complete ? "[Pilot]\r\nLastName=Varga\r\n\r\n"
                                          "[SingleMission]\r\nMissionYear=1975\r\n\r\n"
                                        : "[Pilot]\nLastName=Varga\n");
    }
    // Only the incomplete commit logs an error, and the complete one adds none.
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
