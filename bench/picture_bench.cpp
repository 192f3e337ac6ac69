// The picture costs what is visible (the rows in each list's box), not what exists: a step on the
// single-mission screen with its picture drawn, at each size beside the same at a small install
// (100 aircraft), holds to 1.5x at the largest; and beside the same step without the picture
// (shown, no target), what drawing adds to a step.
//   picture_bench [--aircraft=1000,5000,20000] [Google Benchmark flags]
// Terrains are a quarter of the aircraft; the step picks a time of day, the aircraft list holds
// every aircraft with one in the middle selected (scrolled into view).
#include <string>
#include <vector>

#include "bench/game_folder.h"
#include "bench/ratio_table.h"
#include "bench/session_steps.h"
#include "host/picture/screen_picture.h"

namespace fs = std::filesystem;

namespace {

// The setup page with its lists filled, an aircraft in the middle of its list selected.
std::unique_ptr<host::Session> SetupPage(const fs::path& root) {
    auto session = bench::OpenSession(root);
    bench::Step(*session, "load SingleMission");
    host::HostPage* page = session->Shell().Menu()->SubMenu(6);
    const host::HostControl* aircraft = page != nullptr ? page->Find(2, kKindList) : nullptr;
    const size_t rows = aircraft != nullptr ? aircraft->items.size() : 0;
    bench::Step(*session, "select 6 2 " + std::to_string(rows / 2));
    return session;
}

void TimeStep(benchmark::State& state, const fs::path& root, bool picture) {
    auto session = SetupPage(root);
    size_t bytes = 0;
    int row = 0;
    for (auto _ : state) {
        bench::Step(*session, "select 6 5 " + std::to_string(1 + row++ % 7));
        if (picture) {
            bytes += host::DrawScreen(session->Shell()).size();
        }
    }
    benchmark::DoNotOptimize(bytes);
    bench::Close(session); // after the loop: not timed
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<int> sizes =
        bench::SizesArgument(&argc, argv, "aircraft", {1000, 5000, 20000});
    constexpr int kSmall = 100;
    bench::RatioTable table;
    std::vector<fs::path> roots;
    auto folder = [&roots](int aircraft) {
        roots.push_back(bench::ScratchFolder("picture-" + std::to_string(aircraft)));
        bench::MakeGameFolder(roots.back(), MENU_SAMPLE_GAME_DIR,
                              bench::GameSize{aircraft, aircraft / 4, 10, 10});
        return roots.back();
    };
    const fs::path small = folder(kSmall);
    for (int aircraft : sizes) {
        const fs::path root = folder(aircraft);
        table.Add(
            std::to_string(aircraft) + " aircraft", "picture / at 100 aircraft", 1.5,
            [root](benchmark::State& state) { TimeStep(state, root, true); },
            [small](benchmark::State& state) { TimeStep(state, small, true); });
        table.Add(
            std::to_string(aircraft) + " aircraft", "with picture / without", 0,
            [root](benchmark::State& state) { TimeStep(state, root, true); },
            [root](benchmark::State& state) { TimeStep(state, root, false); });
    }
    const int status = table.Run(&argc, argv);
    for (const fs::path& root : roots) {
        fs::remove_all(root);
    }
    return status;
}
