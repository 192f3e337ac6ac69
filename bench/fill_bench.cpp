// The aircraft and map list fills of the setup page over menuhost's catalogues of generated game
// folders, beside their floor: std::stable_sort of the same candidates with the same code-page
// comparison.
//   fill_bench [--aircraft=1000,5000,20000] [Google Benchmark flags]
// Terrains are a quarter of the aircraft.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/game_folder.h"
#include "bench/ratio_table.h"
#include "framework/binding.h"
#include "host/data/game_data.h"
#include "platform/platform.h"
#include "sortie/object_lists.h"

namespace {

// The little of a shell the fills need: MEM on the C heap, the catalogues as OBJ and TER, and a
// list control that keeps the row texts.
class HeapMemory final : public MemoryService {
public:
    // Ignores the tag arguments and hands out a plain C heap block, which must go back through
    // Free.
    void* Allocate(uint32_t size, int32_t, int32_t, const char*) override {
        return std::malloc(size);
    }
    void Free(void* block) override { std::free(block); }
    // Does nothing, so blocks allocated under a tag are released only one by one through Free.
    void ReleaseTag(const char*) override {}
};

// Hands out only three services by id; any other id gives null and 0.
class BenchShell final : public AppShell {
public:
    explicit BenchShell(GameData* data) : data_(data) {}
    // Each service is cast to its interface type before it becomes void*, so the holder gets
    // exactly the pointer the caller reads back as that interface. The holder is written even for
    // an unknown id, so it never keeps a stale value.
    int32_t AcquireService(const char* id, void* holder) override {
        void* service = nullptr;
        if (std::strcmp(id, "MEM") == 0) {
            service = static_cast<MemoryService*>(&memory_);
        } else if (std::strcmp(id, "OBJ") == 0) {
            service = static_cast<ObjectService*>(data_->Objects());
        } else if (std::strcmp(id, "TER") == 0) {
            service = static_cast<TerrainService*>(data_->Terrains());
        }
        *static_cast<void**>(holder) = service;
        return service != nullptr ? 1 : 0;
    }
    // Only clears the holder; the memory service lives in the shell and the catalogues in the
    // GameData, so nothing is freed here.
    int32_t ReleaseService(const char*, void* holder) override {
        *static_cast<void**>(holder) = nullptr;
        return 1;
    }

private:
    GameData* data_;
    HeapMemory memory_;
};

// Keeps each added row's text, so a fill does real work that can be inspected. Selection queries
// report nothing selected (-1) and an empty text.
class ListControl final : public Control {
public:
    int32_t SetVisible(int32_t) override { return 1; }
    void SetText(const char*) override {}
    void SetEnabled(int32_t) override {}
    void Clear() override { rows.clear(); }
    void AddItem(const char* text) override { rows.emplace_back(text); }
    void AddItemWithData(const char* text, int32_t) override { rows.emplace_back(text); }
    int32_t FindItem(const char*, int32_t, int32_t) override { return -1; }
    void SelectItem(int32_t) override {}
    int32_t GetSelectedIndex() override { return -1; }
    // Writes only the terminator, and only when there is room for it.
    void GetSelectedText(char* buffer, int32_t size) override {
        if (buffer != nullptr && size > 0) {
            buffer[0] = '\0';
        }
    }
    std::vector<std::string> rows;
};

// name points into the loaded catalogue and stays valid while its Game lives.
struct Candidate {
    const char* name;
    int32_t index;
};

// The floor: the candidates (gathered once, outside the timing) sorted by the same comparison.
void SortFloor(benchmark::State& state, const std::vector<Candidate>& candidates) {
    std::vector<Candidate> work;
    for (auto _ : state) {
        // The copy is restored with timing paused, so every iteration sorts the gathered order
        // again instead of an already sorted vector.
        state.PauseTiming();
        work = candidates;
        state.ResumeTiming();
        // stable_sort keeps catalogue order among equal names, which matters because generated
        // display names repeat.
        std::stable_sort(work.begin(), work.end(), [](const Candidate& a, const Candidate& b) {
            return platform::MbCompare(a.name, b.name) < 0;
        });
        benchmark::DoNotOptimize(work.data());
    }
}

// control is reused across iterations while rows is built fresh in the timed part; both are
// emptied with timing paused, so each fill starts from empty.
template <typename Fill> void TimeFill(benchmark::State& state, Fill fill) {
    ListControl control;
    for (auto _ : state) {
        CursorList rows;
        fill(&control, &rows);
        benchmark::DoNotOptimize(control.rows.data());
        state.PauseTiming();
        rows.Clear();
        control.Clear();
        state.ResumeTiming();
    }
}

// Held by unique_ptr in main so the GameData and candidate vectors keep their addresses as more
// games are added; shells and benchmark lambdas keep raw pointers into them.
struct Game {
    GameData data;
    std::vector<Candidate> aircraft; // what FillAircraftList(available only, any year and type)
    std::vector<Candidate> terrains; // and FillMapList(shown only) sort
};

} // namespace

int main(int argc, char** argv) {
    const std::vector<int> sizes =
        bench::SizesArgument(&argc, argv, "aircraft", {1000, 5000, 20000});
    bench::RatioTable table;
    std::vector<std::unique_ptr<Game>> games;
    for (int n : sizes) {
        const auto root = bench::ScratchFolder("fill-" + std::to_string(n));
        // The quarter is rounded down, e.g. 5000 aircraft give 1250 terrains; no missions or
        // pilots are generated.
        bench::MakeGameFolder(root, MENU_SAMPLE_GAME_DIR, bench::GameSize{n, n / 4, 0, 0});
        games.push_back(std::make_unique<Game>());
        Game& game = *games.back();
        const IniResult loaded = game.data.Load(root.string().c_str());
        // The scratch folder is deleted right after loading, whether or not the load succeeded.
        std::filesystem::remove_all(root);
        if (!loaded.ok) {
            std::fprintf(stderr, "fill_bench: %s\n", loaded.message.c_str());
            // Status 2 stops the program before any benchmark is registered.
            return 2;
        }
        AircraftList& list = game.data.Objects()->Aircraft();
        // Gathers with the same tests in catalogue order; GetRecord must succeed, but the record
        // itself is not kept.
        for (int32_t i = 0; i < list.Count(); ++i) {
            const uint8_t* record = nullptr;
            if (list.IsAvailable(i) != 0 && list.GetRecord(i, &record) != 0 &&
                list.GetDisplayName(i) != nullptr) {
                game.aircraft.push_back(Candidate{list.GetDisplayName(i), i});
            }
        }
        TerrainCatalog& terrains = *game.data.Terrains();
        for (int32_t i = 0; i < terrains.Count(); ++i) {
            // Terrains that are hidden or have no display name are left out.
            if (terrains.GetDisplayName(i) != nullptr && terrains.IsHidden(i) == 0) {
                game.terrains.push_back(Candidate{terrains.GetDisplayName(i), i});
            }
        }
    }
    // One binding serves every size: each fill acquires OBJ or TER from the shell it is given.
    std::vector<std::unique_ptr<BenchShell>> shells;
    for (size_t k = 0; k < sizes.size(); ++k) {
        Game* game = games[k].get();
        shells.push_back(std::make_unique<BenchShell>(&game->data));
        BenchShell* shell = shells.back().get();
        const std::string aircraftSize = std::to_string(sizes[k]) + " aircraft";
        // Uses the same rounding as generation, so the label matches the number of terrains
        // written.
        const std::string terrainSize = std::to_string(sizes[k] / 4) + " terrains";
        // The aircraft fill may take at most twice its floor at the largest size.
        table.Add(
            aircraftSize, "aircraft list fill", 2.0,
            [shell](benchmark::State& state) {
                // Bound only for this benchmark run and unbound after it, both outside TimeFill's
                // timed loop, so the next size can bind its own shell under the same name.
                BindShell("SMSN", shell);
                TimeFill(state,
                         [](Control* c, CursorList* r) { FillAircraftList(c, 1, -1, r, -1); });
                UnbindShell("SMSN");
            },
            [game](benchmark::State& state) { SortFloor(state, game->aircraft); });
        table.Add(
            terrainSize, "map list fill", 2.0,
            [shell](benchmark::State& state) {
                BindShell("SMSN", shell);
                TimeFill(state, [](Control* c, CursorList* r) { FillMapList(c, r, 0); });
                UnbindShell("SMSN");
            },
            [game](benchmark::State& state) { SortFloor(state, game->terrains); });
    }
    // Run's status becomes main's: 0 when every target at the largest size is met.
    return table.Run(&argc, argv);
}
