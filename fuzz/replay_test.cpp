// Replays every file of each target's corpus (fuzz/corpus/<target>/) through its entry
// function, so what the fuzzer has found stays covered in every configuration.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"

namespace fuzz {
// Lets GoogleTest print a parameter as its name instead of its raw bytes.
void PrintTo(const Target& target, std::ostream* os) {
    *os << target.name;
}
} // namespace fuzz

namespace {

namespace fs = std::filesystem;

class CorpusReplay : public ::testing::TestWithParam<fuzz::Target> {};

// The error_code overloads keep a missing or unreadable folder from throwing; the loop stops at
// the first error, which the assertion then reports with the folder.
TEST_P(CorpusReplay, EveryCorpusFileKeepsEveryPromise) {
    const fuzz::Target& target = GetParam();
    const fs::path folder = fs::path(MENU_FUZZ_CORPUS_DIR) / target.name;
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file()) {
            files.push_back(it->path());
        }
    }
    ASSERT_FALSE(ec) << folder.string() << ": " << ec.message();
    // Directory order is unspecified, so files are sorted to make the replay order, and the order
    // of reported failures, the same on every run.
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no seed corpus in " << folder.string();
    // With throwing on, a failed check throws Broken, caught below, so one bad file is reported by
    // name and the remaining files still run.
    fuzz::SetThrowOnBreak(true);
    for (const fs::path& file : files) {
        const std::string bytes = fuzz::ReadBytes(file);
        try {
            target.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        } catch (const fuzz::Broken& broken) {
            ADD_FAILURE() << file.string() << ": " << broken.what();
        }
    }
    fuzz::SetThrowOnBreak(false);
}

// One test per entry of kTargets, each named by its target's name, so a failure shows which target
// broke.
INSTANTIATE_TEST_SUITE_P(Fuzz, CorpusReplay,
                         ::testing::ValuesIn(fuzz::kTargets, fuzz::kTargets + fuzz::kTargetCount),
                         [](const ::testing::TestParamInfo<fuzz::Target>& row) {
                             return std::string(row.param.name);
                         });

} // namespace
