// menuhost opening a game folder (settings, catalogues, options and roster read and checked)
// beside its floor: reading the same INI files and splitting them into sections and keys.
//   open_bench [--aircraft=1000,5000,20000] [Google Benchmark flags]
// Terrains and pilots are a quarter of the aircraft.
#include <string>
#include <string_view>
#include <vector>

#include "bench/game_folder.h"
#include "bench/ratio_table.h"
#include "bench/session_steps.h"

namespace fs = std::filesystem;

namespace {

// The five INI files the floor reads, each relative to the game root.
const char* const kFiles[] = {"menuhost.ini", "objects/aircraft.ini", "terrains/terrains.ini",
                              "options.ini", "pilots/roster.ini"};

// Only opening is timed: each iteration builds a full session and closes it with timing paused.
void TimeOpen(benchmark::State& state, const fs::path& root) {
    for (auto _ : state) {
        auto session = bench::OpenSession(root);
        state.PauseTiming();
        bench::Close(session);
        state.ResumeTiming();
    }
}

// Every line split at its ends: sections by their brackets, keys at the first "=".
void TimeFloor(benchmark::State& state, const fs::path& root) {
    for (auto _ : state) {
        std::vector<std::string_view> sections;
        std::vector<std::pair<std::string_view, std::string_view>> keys;
        std::vector<std::string> texts;
        for (const char* file : kFiles) {
            texts.push_back(bench::ReadBytes(root / file));
            std::string_view rest = texts.back();
            while (!rest.empty()) {
                const size_t end = rest.find('\n');
                std::string_view line = rest.substr(0, end);
                // The last line may lack a newline; rest then becomes empty and the loop ends
                // after that line.
                rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
                // Dropping a trailing CR makes CRLF files split the same as LF ones.
                if (!line.empty() && line.back() == '\r') {
                    line.remove_suffix(1);
                }
                if (line.empty() || line[0] == ';' || line[0] == '#') {
                    continue;
                }
                if (line[0] == '[') {
                    // "[AC00042]" gives "AC00042". With no closing bracket, find yields npos, the
                    // length wraps to a huge value, and substr keeps everything after '['.
                    sections.push_back(line.substr(1, line.find(']') - 1));
                    continue;
                }
                const size_t equals = line.find('=');
                // "FirstYear=1950" gives ("FirstYear", "1950"); a line without '=' becomes a key
                // of the whole line with an empty value.
                keys.emplace_back(line.substr(0, equals), equals == std::string_view::npos
                                                              ? std::string_view()
                                                              : line.substr(equals + 1));
            }
        }
        // Keeps the parsed results observable so the splitting is not optimised away.
        benchmark::DoNotOptimize(sections.data());
        benchmark::DoNotOptimize(keys.data());
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<int> sizes =
        bench::SizesArgument(&argc, argv, "aircraft", {1000, 5000, 20000});
    bench::RatioTable table;
    std::vector<fs::path> roots;
    for (int n : sizes) {
        roots.push_back(bench::ScratchFolder("open-" + std::to_string(n)));
        // Terrains and pilots are a quarter of n, rounded down; no missions are generated.
        bench::MakeGameFolder(roots.back(), MENU_SAMPLE_GAME_DIR,
                              bench::GameSize{n, n / 4, 0, n / 4});
        const fs::path root = roots.back();
        table.Add(
            std::to_string(n) + " aircraft", "menuhost open", 3.0,
            [root](benchmark::State& state) { TimeOpen(state, root); },
            [root](benchmark::State& state) { TimeFloor(state, root); });
    }
    const int status = table.Run(&argc, argv);
    // Folders are removed only after every benchmark has run, because each iteration reads them.
    for (const fs::path& root : roots) {
        fs::remove_all(root);
    }
    return status;
}
