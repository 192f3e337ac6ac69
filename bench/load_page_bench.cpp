// Entering the single-mission screen through menuhost, in-process, with many saved missions: the
// load page lists every "*.MSN" file whose aircraft and map are installed, one header read each.
// Beside it, its floor: one scan of the mission folder and one read of each file's bytes.
//   load_page_bench [--missions=1000,10000] [Google Benchmark flags]
// The folders hold 200 aircraft and 50 terrains, so the setup page's lists stay small.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/game_folder.h"
#include "bench/ratio_table.h"
#include "bench/session_steps.h"

namespace fs = std::filesystem;

namespace {

void TimeEntry(benchmark::State& state, const fs::path& root) {
    auto session = bench::OpenSession(root);
    for (auto _ : state) {
        bench::Step(*session, "load SingleMission");
        state.PauseTiming();
        bench::Step(*session, "leave");
        state.ResumeTiming();
    }
    bench::Close(session); // after the loop: not timed
}

void TimeFloor(benchmark::State& state, const fs::path& root) {
    const fs::path folder = root / "missions";
    std::vector<char> buffer(64 * 1024);
    for (auto _ : state) {
        std::vector<std::string> names;
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            names.push_back(it->path().filename().string());
        }
        size_t bytes = 0;
        for (const std::string& name : names) {
            std::FILE* file = std::fopen((folder / name).string().c_str(), "rb");
            if (file != nullptr) {
                bytes += std::fread(buffer.data(), 1, buffer.size(), file);
                std::fclose(file);
            }
        }
        benchmark::DoNotOptimize(bytes);
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<int> sizes = bench::SizesArgument(&argc, argv, "missions", {1000, 10000});
    bench::RatioTable table;
    std::vector<fs::path> roots;
    for (int missions : sizes) {
        roots.push_back(bench::ScratchFolder("missions-" + std::to_string(missions)));
        bench::MakeGameFolder(roots.back(), MENU_SAMPLE_GAME_DIR,
                              bench::GameSize{200, 50, missions, 10});
        const fs::path root = roots.back();
        table.Add(
            std::to_string(missions) + " missions", "single-mission entry", 2.0,
            [root](benchmark::State& state) { TimeEntry(state, root); },
            [root](benchmark::State& state) { TimeFloor(state, root); }, 5);
    }
    const int status = table.Run(&argc, argv);
    for (const fs::path& root : roots) {
        fs::remove_all(root);
    }
    return status;
}
