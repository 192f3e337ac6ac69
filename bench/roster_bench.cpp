// The main screen's entry (the roster upkeep) through menuhost, in-process, over generated
// rosters, beside its floor: one existence check a pilot file plus one write of the roster.
//   roster_bench [--pilots=1000,5000] [Google Benchmark flags]
#include <cstdio>
#include <string>
#include <vector>

#include "bench/game_folder.h"
#include "bench/ratio_table.h"
#include "bench/session_steps.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

struct Roster {
    fs::path root;
    std::string before;          // roster.ini as generated
    std::string after;           // and as the upkeep leaves it
    std::string afterLines;      // the same with LF line ends, as a writer is handed them
    std::vector<fs::path> files; // every pilot's file, whether it exists or not
};

void TimeEntry(benchmark::State& state, const Roster& roster) {
    for (auto _ : state) {
        state.PauseTiming();
        bench::WriteBytes(roster.root / "pilots" / "roster.ini", roster.before);
        auto session = bench::OpenSession(roster.root);
        state.ResumeTiming();
        bench::Step(*session, "load Main");
        state.PauseTiming();
        bench::Step(*session, "leave");
        bench::Close(session);
        state.ResumeTiming();
    }
}

// The roster is written as durably as the plug-in writes it: a new file with CR LF line ends,
// flushed to the device, then renamed over the old one.
void TimeFloor(benchmark::State& state, const Roster& roster) {
    const std::string temporary = (roster.root / "pilots" / "floor.tmp").string();
    const std::string target = (roster.root / "pilots" / "floor.ini").string();
    for (auto _ : state) {
        int found = 0;
        for (const fs::path& file : roster.files) {
            std::error_code error;
            found += fs::exists(file, error) ? 1 : 0;
        }
        benchmark::DoNotOptimize(found);
        platform::TextFile* out = platform::TextFileCreate(temporary.c_str());
        if (out == nullptr ||
            platform::TextFileWrite(out, roster.afterLines.data(), roster.afterLines.size()) == 0 ||
            platform::TextFileClose(out) == 0 ||
            platform::ReplaceFile(temporary.c_str(), target.c_str()) == 0) {
            state.SkipWithError("the floor could not write the roster");
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<int> sizes = bench::SizesArgument(&argc, argv, "pilots", {1000, 5000});
    // Both sides wait for the roster to reach the device: time on the wall.
    bench::RatioTable table(bench::Clock::kWall);
    std::vector<std::unique_ptr<Roster>> rosters;
    for (int pilots : sizes) {
        rosters.push_back(std::make_unique<Roster>());
        Roster& roster = *rosters.back();
        roster.root = bench::ScratchFolder("roster-" + std::to_string(pilots));
        bench::MakeGameFolder(roster.root, MENU_SAMPLE_GAME_DIR,
                              bench::GameSize{50, 10, 0, pilots});
        roster.before = bench::ReadBytes(roster.root / "pilots" / "roster.ini");
        auto session = bench::OpenSession(roster.root);
        bench::Step(*session, "load Main");
        bench::Step(*session, "leave");
        bench::Close(session);
        roster.after = bench::ReadBytes(roster.root / "pilots" / "roster.ini");
        for (char c : roster.after) {
            if (c != '\r') {
                roster.afterLines += c;
            }
        }
        for (int i = 1; i <= pilots; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "Pilot%03d.plt", i);
            roster.files.push_back(roster.root / "pilots" / name);
        }
        const Roster* r = &roster;
        table.Add(
            std::to_string(pilots) + " pilots", "main screen entry", 3.0,
            [r](benchmark::State& state) { TimeEntry(state, *r); },
            [r](benchmark::State& state) { TimeFloor(state, *r); }, 5);
    }
    const int status = table.Run(&argc, argv);
    for (const auto& roster : rosters) {
        fs::remove_all(roster->root);
    }
    return status;
}
