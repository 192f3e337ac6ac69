/*
 * Registers each table row as a pair of Google Benchmark benchmarks, work and floor, with the same
 * repetition settings. Run then runs them all through a Collector that records milliseconds per
 * repetition and prints each row's median times and the median of its per-repetition ratios. Every
 * Add has to come before Run, which initialises the library itself from a copy of the arguments. A
 * target is checked only on the last-registered row of each work name, and any miss makes Run
 * return 1. SizesArgument reads a --name= list and removes it from argv before the library parses
 * the command line.
 */
#include "bench/ratio_table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>

namespace bench {

namespace {

// Gives e.g. "map list fill @ 1250 terrains / floor"; Add registers under this name and Run looks
// results up by it, so both must build it the same way.
std::string Name(const std::string& size, const std::string& work, const char* side) {
    return work + " @ " + size + " / " + side;
}

// Keeps every repetition of each benchmark (milliseconds an iteration, by repetition) and shows
// progress.
class Collector final : public benchmark::BenchmarkReporter {
public:
    explicit Collector(Clock clock) : clock_(clock) {}
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Only plain iteration runs count: the aggregate rows the library adds for
            // repetitions, failed runs and runs with no iterations are skipped.
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) {
                continue;
            }
            const double time =
                clock_ == Clock::kCpu ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
            // Converts from the run's unit to milliseconds; e.g. 2,500,000 ns × 1e3 / 1e9 = 2.5
            // ms.
            const double ms = time * benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
                              benchmark::GetTimeUnitMultiplier(run.time_unit);
            const std::string name = run.run_name.function_name;
            // A repeated repetition index overwrites its earlier value.
            times[name][run.repetition_index] = ms;
            std::fprintf(stderr, "  %-60s %10.3f ms\n", name.c_str(), ms);
        }
    }
    std::map<std::string, std::map<int64_t, double>> times; // name -> repetition -> ms

private:
    Clock clock_;
};

// Sorts its own copy; an even count averages the middle two, e.g. {4, 1, 3, 2} gives 2.5, and an
// empty list gives 0.
double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t half = values.size() / 2;
    return values.size() % 2 != 0 ? values[half] : (values[half - 1] + values[half]) / 2;
}

// Values come out in repetition-index order, the map's order.
std::vector<double> Values(const std::map<int64_t, double>& byRepetition) {
    std::vector<double> values;
    for (const auto& [repetition, ms] : byRepetition) {
        values.push_back(ms);
    }
    return values;
}

} // namespace

void RatioTable::Add(const std::string& size, const std::string& work, double target,
                     Timed timedWork, Timed timedFloor, int iterations) {
    // Rows keep registration order, which Run relies on to find each work's largest size.
    rows_.push_back(Row{size, work, target});
    for (auto& [side, fn] : {std::pair<const char*, Timed>{"work", std::move(timedWork)},
                             std::pair<const char*, Timed>{"floor", std::move(timedFloor)}}) {
        benchmark::internal::Benchmark* b =
            benchmark::RegisterBenchmark(Name(size, work, side).c_str(), fn);
        // Both sides get the same repetitions, unit and clock, so their repetitions pair up by
        // index.
        b->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
        if (clock_ == Clock::kWall) {
            b->UseRealTime();
        }
        if (iterations > 0) {
            b->Iterations(iterations);
        } else {
            // Without a fixed count, each run lasts at least 0.2 s and the library chooses the
            // number of iterations.
            b->MinTime(0.2);
        }
    }
}

int RatioTable::Run(int* argc, char** argv) {
    // Repetitions shuffled among all benchmarks, unless the command line says otherwise.
    std::vector<char*> args(argv, argv + *argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    bool given = false;
    for (char* arg : args) {
        // Matches the flag with any value, since 38 is the length of its name.
        given = given || std::strncmp(arg, "--benchmark_enable_random_interleaving", 38) == 0;
    }
    if (!given) {
        // Inserted right after the program name, so flags given on the command line are still
        // parsed after it.
        args.insert(args.begin() + 1, interleave);
    }
    // count leaves out the null terminator pushed next, following the argc and argv convention
    // Initialize expects.
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    Collector collector(clock_);
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    // Targets hold at the largest size of each work, which is registered last.
    std::map<std::string, size_t> largest;
    // Later rows overwrite earlier ones, so each work keeps its last index; e.g. fill_bench at
    // three sizes adds aircraft rows 0, 2, 4 and map rows 1, 3, 5, so targets apply to rows 4 and
    // 5.
    for (size_t i = 0; i < rows_.size(); ++i) {
        largest[rows_[i].work] = i;
    }
    int missed = 0;
    std::printf("| %-18s | %-26s | %12s | %12s | %7s | %-16s |\n", "size", "work", "work ms",
                "floor ms", "ratio", "target (largest)");
    std::printf("|%s|%s|%s|%s|%s|%s|\n", std::string(20, '-').c_str(), std::string(28, '-').c_str(),
                std::string(14, '-').c_str(), std::string(14, '-').c_str(),
                std::string(9, '-').c_str(), std::string(18, '-').c_str());
    for (size_t i = 0; i < rows_.size(); ++i) {
        const Row& row = rows_[i];
        const auto work = collector.times.find(Name(row.size, row.work, "work"));
        const auto floor = collector.times.find(Name(row.size, row.work, "floor"));
        if (work == collector.times.end() || floor == collector.times.end()) {
            continue; // filtered out
        }
        std::vector<double> ratios; // of the repetitions both sides ran
        // Pairs work and floor by repetition index; a floor of 0 gives the largest double, so that
        // repetition is far over any target.
        for (const auto& [repetition, ms] : work->second) {
            const auto other = floor->second.find(repetition);
            if (other != floor->second.end()) {
                ratios.push_back(other->second > 0 ? ms / other->second
                                                   : std::numeric_limits<double>::max());
            }
        }
        const double workMs = Median(Values(work->second));
        const double floorMs = Median(Values(floor->second));
        // This is the median of the per-repetition ratios, not the ratio of the two medians
        // printed beside it, so the columns need not divide exactly.
        const double ratio = Median(ratios);
        std::string verdict;
        // A target of 0 turns the check off and leaves the verdict empty, as does any row that is
        // not its work's last.
        if (largest[row.work] == i && row.target > 0) {
            const bool met = ratio <= row.target;
            missed += met ? 0 : 1;
            char text[32];
            std::snprintf(text, sizeof text, "<= %.1fx %s", row.target, met ? "met" : "MISSED");
            verdict = text;
        }
        std::printf("| %-18s | %-26s | %12.3f | %12.3f | %6.2fx | %-16s |\n", row.size.c_str(),
                    row.work.c_str(), workMs, floorMs, ratio, verdict.c_str());
    }
    std::fflush(stdout);
    // 1 when any target was missed.
    return missed == 0 ? 0 : 1;
}

std::vector<int> SizesArgument(int* argc, char** argv, const std::string& name,
                               std::vector<int> fallback) {
    const std::string prefix = "--" + name + "=";
    // Only the first argument starting with --name= is used and removed; later ones stay in argv.
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) != 0) {
            continue;
        }
        std::vector<int> sizes;
        const char* p = argv[i] + prefix.size();
        while (*p != '\0') {
            char* end = nullptr;
            const long value = std::strtol(p, &end, 10);
            // Accepts whole numbers 1..10000000; e.g. "1000,5000" gives {1000, 5000}, while "10x"
            // or "0" prints a message and exits with status 2.
            if (end == p || value <= 0 || value > 10000000) {
                std::fprintf(stderr, "%s: %s wants positive whole numbers separated by commas\n",
                             argv[0], prefix.c_str());
                std::exit(2);
            }
            sizes.push_back(static_cast<int>(value));
            // A trailing comma is accepted, and an empty list after '=' returns an empty vector.
            p = *end == ',' ? end + 1 : end;
        }
        // Shifts the later arguments down one place and shrinks argc, which drops the option
        // before the library parses the command line.
        for (int j = i; j + 1 < *argc; ++j) {
            argv[j] = argv[j + 1];
        }
        --*argc;
        return sizes;
    }
    // With no such option, the fallback is returned unchanged.
    return fallback;
}

} // namespace bench
