#include "bench/ratio_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>

namespace bench {

namespace {

std::string Name(const std::string& size, const std::string& work, const char* side) {
    return work + " @ " + size + " / " + side;
}

// Keeps the fastest repetition of each benchmark (milliseconds an iteration) and shows progress.
class Collector final : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) {
                continue;
            }
            const double ms = run.GetAdjustedRealTime() *
                              benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
                              benchmark::GetTimeUnitMultiplier(run.time_unit);
            const std::string name = run.run_name.function_name;
            auto it = fastest.find(name);
            if (it == fastest.end() || ms < it->second) {
                fastest[name] = ms;
            }
            std::fprintf(stderr, "  %-60s %10.3f ms\n", name.c_str(), ms);
        }
    }
    std::map<std::string, double> fastest;
};

} // namespace

void RatioTable::Add(const std::string& size, const std::string& work, double target,
                     Timed timedWork, Timed timedFloor, int iterations) {
    rows_.push_back(Row{size, work, target});
    for (auto& [side, fn] : {std::pair<const char*, Timed>{"work", std::move(timedWork)},
                             std::pair<const char*, Timed>{"floor", std::move(timedFloor)}}) {
        benchmark::internal::Benchmark* b =
            benchmark::RegisterBenchmark(Name(size, work, side).c_str(), fn);
        b->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);
        if (iterations > 0) {
            b->Iterations(iterations);
        } else {
            b->MinTime(0.2);
        }
    }
}

int RatioTable::Run(int* argc, char** argv) {
    benchmark::Initialize(argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    // Targets hold at the largest size of each work, which is registered last.
    std::map<std::string, size_t> largest;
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
        const auto work = collector.fastest.find(Name(row.size, row.work, "work"));
        const auto floor = collector.fastest.find(Name(row.size, row.work, "floor"));
        if (work == collector.fastest.end() || floor == collector.fastest.end()) {
            continue; // filtered out
        }
        const double ratio =
            floor->second > 0 ? work->second / floor->second : std::numeric_limits<double>::max();
        std::string verdict;
        if (largest[row.work] == i) {
            const bool met = ratio <= row.target;
            missed += met ? 0 : 1;
            char text[32];
            std::snprintf(text, sizeof text, "<= %.1fx %s", row.target, met ? "met" : "MISSED");
            verdict = text;
        }
        std::printf("| %-18s | %-26s | %12.3f | %12.3f | %6.2fx | %-16s |\n", row.size.c_str(),
                    row.work.c_str(), work->second, floor->second, ratio, verdict.c_str());
    }
    std::fflush(stdout);
    return missed == 0 ? 0 : 1;
}

std::vector<int> SizesArgument(int* argc, char** argv, const std::string& name,
                               std::vector<int> fallback) {
    const std::string prefix = "--" + name + "=";
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) != 0) {
            continue;
        }
        std::vector<int> sizes;
        const char* p = argv[i] + prefix.size();
        while (*p != '\0') {
            char* end = nullptr;
            const long value = std::strtol(p, &end, 10);
            if (end == p || value <= 0 || value > 10000000) {
                std::fprintf(stderr, "%s: %s wants positive whole numbers separated by commas\n",
                             argv[0], prefix.c_str());
                std::exit(2);
            }
            sizes.push_back(static_cast<int>(value));
            p = *end == ',' ? end + 1 : end;
        }
        for (int j = i; j + 1 < *argc; ++j) {
            argv[j] = argv[j + 1];
        }
        --*argc;
        return sizes;
    }
    return fallback;
}

} // namespace bench
